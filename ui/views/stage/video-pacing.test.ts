import { describe, expect, it } from 'vitest';
import { takesVideoFrame, videoSlot } from './video-pacing';

/** The display frames (times, ms) a recording that started at `start` takes. */
function taken(times: readonly number[], start: number): number[] {
  let last: number | undefined;
  const took: number[] = [];
  for (const now of times) {
    if (!takesVideoFrame(now, start, last)) continue;
    last = now;
    took.push(now);
  }
  return took;
}

/** Display frames `1000 / hz` ms apart from `from` on, for `seconds`. */
function display(hz: number, seconds: number, from = 0): number[] {
  return Array.from({ length: Math.floor(seconds * hz) }, (_, i) => from + (i * 1000) / hz);
}

describe('video frame pacing', () => {
  it.each([
    // display rate, recording's start, frames taken in 10 s
    [30, 0, 300],
    [56, 0, 300],
    [56, 5.3, 300],
    [60, 0, 300],
    [61.3, 11, 300],
    [120, 0, 300],
    [144, 2, 300],
    [240, 0, 300],
    // A display slower than the video gives what it has.
    [24, 0, 240],
  ])('at %s display frames a second from %s ms takes %s frames in 10 s', (hz, start, frames) => {
    const took = taken(display(hz, 10, start), start);
    expect(took.length).toBe(frames);
    // Never two frames in one step of the grid.
    const slots = took.map((t) => videoSlot(t, start));
    expect(new Set(slots).size).toBe(slots.length);
  });

  it.each([
    // display rate, display frames between video frames
    [60, [2]],
    [30, [1]],
    [56, [1, 2]],
    [144, [4, 5]],
  ])('at %s Hz takes a frame every %j display frames', (hz, gaps) => {
    const times = display(hz, 2);
    const took = taken(times, 0).map((t) => times.indexOf(t));
    const seen = new Set(took.slice(1).map((index, k) => index - took[k]!));
    expect([...seen].sort()).toEqual(gaps);
  });

  it.each([
    // now, start, step
    [0, 0, 0],
    [33.3, 0, 0],
    [1000 / 30, 0, 1],
    [66.67, 0, 2],
    [1000, 0, 30],
    [1099.9, 100, 29],
    [1100, 100, 30],
    // A display frame stamped just before the recording began is its first step's.
    [95, 100, 0],
  ])('puts %s ms of a recording started at %s ms in step %s', (now, start, step) => {
    expect(videoSlot(now, start)).toBe(step);
  });

  it('takes the first frame at once and a late frame for the step it falls in, missing those passed', () => {
    expect(takesVideoFrame(5, 0, undefined)).toBe(true);
    expect(takesVideoFrame(30, 0, 5)).toBe(false);
    expect(takesVideoFrame(34, 0, 5)).toBe(true);
    // A display stalled for 100 ms: the frame after it is taken, for step 4; steps 1 to 3 had none.
    expect(taken([0, 17, 134, 150, 167], 0).map((t) => videoSlot(t, 0))).toEqual([0, 4, 5]);
  });
});
