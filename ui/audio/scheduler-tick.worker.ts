// Runs in a worker: its timer shares no thread with the page's drawing, and a hidden page's
// timer throttling does not reach it. Posts an empty message every period it is given; a
// period of 0 stops it.
let timer: ReturnType<typeof setInterval> | undefined;

addEventListener('message', (event: MessageEvent<number>) => {
  clearInterval(timer);
  timer = event.data > 0 ? setInterval(() => postMessage(null), event.data) : undefined;
});
