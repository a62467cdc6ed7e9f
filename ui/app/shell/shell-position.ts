// The position the player shows: the stage reports every display frame, the shell takes at
// most 12 reports a second so that the page around the stage renders no more often.

/** The least time between two position updates that the shell takes. */
export const FRAME_UPDATE_MS = 1000 / 12;

export class FrameGate {
  private last = -Infinity;

  /** `now`: the page's monotonic clock in milliseconds. */
  constructor(private readonly now: () => number) {}

  /** Whether a report now is taken. */
  opens(): boolean {
    const now = this.now();
    if (now - this.last < FRAME_UPDATE_MS) return false;
    this.last = now;
    return true;
  }
}
