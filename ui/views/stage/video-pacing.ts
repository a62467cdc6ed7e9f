// When a recording takes a video frame: frames stand on a grid of 1/30 s from the recording's
// start, and the first display frame in a grid step composes the step's frame, for the step's
// start, which the file's time scale of 1/30 s keeps exactly. A display a little faster than
// 30 frames a second therefore gives every step its frame. The steps that a short stall of a
// display that was keeping up passed over are composed afterwards, each for its own time; after
// a longer stall, or while the display comes slower than the video, the page is behind,
// composing would hold it back further, and those steps are missed.

export const videoFrameRate = 30;
/** The grid's step, ms. */
export const videoFramePeriodMs = 1000 / videoFrameRate;
/** The most passed-over steps composed with one display frame: more are all missed. */
export const VIDEO_FILL_LIMIT = 2;
/**
 * The fastest the position moves while playing (piece seconds a second, the fastest tempo),
 * and the room left for the audio clock's uneven steps (s); a position that moved further
 * between two display frames jumped there.
 */
const FASTEST_PLAY = 2;
const CLOCK_STEP = 0.05;

/** The grid step that a time (ms on the page's clock) falls in; 0 up to the first step's end. */
export function videoSlot(now: number, start: number): number {
  // A frame time that falls on a step's start by the clock's rounding belongs to that step.
  return Math.max(0, Math.floor((now - start) / videoFramePeriodMs + 1e-9));
}

/** When a grid step begins, ms on the page's clock. */
export function videoStepTime(slot: number, start: number): number {
  return start + slot * videoFramePeriodMs;
}

/** The playing position read with a display frame. */
export interface PositionReading {
  /** ms on the page's clock. */
  readonly at: number;
  /** Piece seconds. */
  readonly position: number;
}

/**
 * Where the piece stood at `time`, between the readings of two display frames: on the line
 * between them while it played on, else at the earlier one (a pause, a seek or a loop's wrap
 * lies between, and the earlier picture is the last one known to be true).
 */
export function positionBetween(time: number, before: PositionReading, after: PositionReading): number {
  const span = after.at - before.at;
  const moved = after.position - before.position;
  if (span <= 0 || moved < 0 || moved > FASTEST_PLAY * (span / 1000 + CLOCK_STEP)) return before.position;
  const share = Math.min(1, Math.max(0, (time - before.at) / span));
  return before.position + moved * share;
}

/** The display frames around a video frame: this one's reading, and the two before it (none at first). */
export interface DisplayReadings {
  readonly reading: PositionReading;
  readonly before: PositionReading | undefined;
  readonly earlier: PositionReading | undefined;
}

/**
 * The video frames due with the display frame read as `reading`, oldest first: one for each
 * grid step that begins after the last frame taken, at `last` (none yet: from the first
 * step), up to the step `reading` falls in, each standing at its step's start with the
 * position played then, placed between `before` and `reading`. The steps before this one's
 * are missed when they are more than `VIDEO_FILL_LIMIT`, or when the display was not keeping
 * up before them (its two frames before came a step or more apart): a page that is behind
 * would only fall further behind; the first step is never missed. None when this step has
 * its frame already.
 */
export function videoFramesDue(
  { reading, before, earlier }: DisplayReadings,
  start: number,
  last: number | undefined,
): PositionReading[] {
  const slot = videoSlot(reading.at, start);
  const lastSlot = last === undefined ? -1 : videoSlot(last, start);
  if (slot <= lastSlot) return [];
  const keepingUp = !before || !earlier || before.at - earlier.at < videoFramePeriodMs;
  const first = keepingUp && slot - lastSlot - 1 <= VIDEO_FILL_LIMIT ? lastSlot + 1 : slot;
  // The recording's first frame stands at its time 0, where its sound begins, however late
  // the first display frame comes: a picture of a later step there would run ahead of the sound.
  const slots = last === undefined && first > 0 ? [0] : [];
  for (let s = first; s <= slot; s++) slots.push(s);
  return slots.map((s) => {
    const at = videoStepTime(s, start);
    return { at, position: positionBetween(at, before ?? reading, reading) };
  });
}
