// When a recording takes a video frame: frames stand on a grid of 1/30 s from the recording's
// start, and each display frame composes the frames of the steps due by then, each for its
// step's start, which the file's time scale of 1/30 s keeps exactly. A display a little faster
// than 30 frames a second therefore gives every step its frame. The steps that a stall of a
// display that was keeping up passed over wait their turn and are composed afterwards, oldest
// first and a few with each display frame, each for its own time, so the video catches up
// without holding the page back much; while the display comes slower than the video, the page
// is behind, composing would hold it back further, and those steps are missed.

export const videoFrameRate = 30;
/** The grid's step, ms. */
export const videoFramePeriodMs = 1000 / videoFrameRate;
/** The most frames composed with one display frame beyond one: the rest wait for the next. */
export const VIDEO_FILL_LIMIT = 2;
/** The most steps waiting for their frames, a second's: the oldest beyond are missed. */
export const VIDEO_OWED_LIMIT = 30;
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

/** The steps due whose frames are not yet composed. */
export interface VideoBacklog {
  /** Oldest first, each at its step's start with the position played then. */
  readonly owed: readonly PositionReading[];
  /** The latest step that was due, composed or owed; none before the first display frame. */
  readonly lastSlot: number | undefined;
}

export const noVideoBacklog: VideoBacklog = { owed: [], lastSlot: undefined };

/**
 * The video frames to compose with the display frame read as `reading`, oldest first, and the
 * steps still owed after them. The steps that begin after `backlog`'s last one, up to the step
 * `reading` falls in, join those owed, each standing at its step's start with the position
 * played then, placed between `before` and `reading`. The ones passed over before this one's
 * are missed when the display was not keeping up before them (its two frames before came a
 * step or more apart): a page that is behind would only fall further behind; beyond
 * `VIDEO_OWED_LIMIT` owed, the oldest are missed. The recording's first step is never missed.
 * Of those owed, the oldest `1 + VIDEO_FILL_LIMIT` are composed now, or fewer when the
 * recording has `room` for fewer.
 */
export function videoFramesDue(
  { reading, before, earlier }: DisplayReadings,
  start: number,
  backlog: VideoBacklog,
  room = 1 + VIDEO_FILL_LIMIT,
): { readonly frames: PositionReading[]; readonly backlog: VideoBacklog } {
  const slot = videoSlot(reading.at, start);
  const lastSlot = backlog.lastSlot ?? -1;
  let owed = [...backlog.owed];
  if (slot > lastSlot) {
    const keepingUp = !before || !earlier || before.at - earlier.at < videoFramePeriodMs;
    const first = keepingUp ? lastSlot + 1 : slot;
    const slots: number[] = [];
    for (let s = Math.max(first, slot - VIDEO_OWED_LIMIT + 1); s <= slot; s++) slots.push(s);
    owed.push(
      ...slots.map((s) => {
        const at = videoStepTime(s, start);
        return { at, position: positionBetween(at, before ?? reading, reading) };
      }),
    );
    owed = owed.slice(-VIDEO_OWED_LIMIT);
    // The recording's first frame stands at its time 0, where its sound begins, however late
    // the first display frame comes: a file whose picture began later would show nothing there.
    if (backlog.lastSlot === undefined && owed[0]!.at > start) {
      const at = videoStepTime(0, start);
      owed = [{ at, position: positionBetween(at, before ?? reading, reading) }, ...owed.slice(1 - VIDEO_OWED_LIMIT)];
    }
  }
  const frames = owed.splice(0, Math.max(0, Math.min(room, 1 + VIDEO_FILL_LIMIT)));
  return { frames, backlog: { owed, lastSlot: Math.max(slot, lastSlot) } };
}
