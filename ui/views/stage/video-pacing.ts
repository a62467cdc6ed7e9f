// When a recording takes a display frame: video frames stand on a grid of 1/30 s from the
// recording's start, and a display frame is taken when it is the first one in a grid step
// that has no frame yet. A display a little faster than 30 frames a second therefore gives
// every step its frame; a step that no display frame falls in is missed.

export const videoFrameRate = 30;
/** The grid's step, ms. */
export const videoFramePeriodMs = 1000 / videoFrameRate;

/** The grid step that a time (ms on the page's clock) falls in; 0 up to the first step's end. */
export function videoSlot(now: number, start: number): number {
  // A frame time that falls on a step's start by the clock's rounding belongs to that step.
  return Math.max(0, Math.floor((now - start) / videoFramePeriodMs + 1e-9));
}

/** Whether the display frame at `now` is taken, the last taken frame having been at `last`. */
export function takesVideoFrame(now: number, start: number, last: number | undefined): boolean {
  return last === undefined || videoSlot(now, start) > videoSlot(last, start);
}
