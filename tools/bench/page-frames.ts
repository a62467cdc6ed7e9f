// The display frames a page draws, counted in the page: `countFrames(seconds)` answers the
// frames a second over that time and the longest gap between two frames, in milliseconds.
// A page script declares it by including this text.
export const countFrames = `async function countFrames(seconds) {
  let frames = 0, longest = 0, running = true, last = performance.now();
  const count = () => {
    const now = performance.now();
    frames++;
    longest = Math.max(longest, now - last);
    last = now;
    if (running) requestAnimationFrame(count);
  };
  requestAnimationFrame(count);
  await new Promise((done) => setTimeout(done, seconds * 1000));
  running = false;
  return { frames: frames / seconds, longest };
}`;
