// Where a recording's sound lies on its time line, from readings of the output's clock
// against the recording's time. One reading may be off by as much as the output renders
// ahead in one go, over 0.1 s on a busy machine; the median of a dozen is not. The blocks a
// tap holds reach the page together, in one task, and all read the clock alike: they give
// one reading between them, or an output that had rendered far ahead just then would place
// the sound by itself.

/** Readings that place the sound: a message comes about every 46 ms, so about half a second. */
const PLACING_READINGS = 12;
/** Readings closer together than this (ms) come from one task and count once. */
const READING_APART_MS = 10;

/** The readings of one recording until they place its sound, in seconds: its time minus the clock's. */
export class ClockReadings {
  private readonly readings: number[] = [];
  private lastAt = -Infinity;

  /** Takes the reading `read` gives at `at` (ms, the wall clock), unless one was taken in the same task. */
  take(at: number, read: () => number): void {
    if (at - this.lastAt < READING_APART_MS) return;
    this.lastAt = at;
    this.readings.push(read());
  }

  /** Whether there are readings enough to place the sound. */
  get enough(): boolean {
    return this.readings.length >= PLACING_READINGS;
  }

  /** The median reading; 0 with none. */
  median(): number {
    const sorted = [...this.readings].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)] ?? 0;
  }
}
