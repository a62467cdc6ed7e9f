// The presses of one hand that may still be held, for the validator's fingering
// checks. Presses leave in the order of their ends through a binary heap, and each
// finger's buttons are counted, so a score that holds thousands of buttons at once
// costs logarithmic time per press rather than a scan of everything held.
import type { Ticks } from './units';

interface FingerHold {
  /** Held presses per button, 0 for a button let go. */
  presses: Map<string, number>;
  /** The buttons with held presses. */
  buttons: number;
}

export class HeldPresses {
  // The heap of held presses as three parallel lists (no record per press): each press's
  // end (tick + duration; NaN counts as already over), button, and its finger's hold.
  private readonly ends: Ticks[] = [];
  private readonly buttons: string[] = [];
  private readonly holds: FingerHold[] = [];
  /**
   * Finger to the number of held presses per button and how many buttons it holds. Entries
   * stay when they fall to nothing: the same few fingers and buttons come back press after
   * press, and making and dropping their maps each time was most of the work.
   */
  private readonly fingers = new Map<number | null, FingerHold>();

  get count(): number {
    return this.ends.length;
  }

  /** Lets go of every press that is not still held at `tick` (its end is not above it). */
  releaseAt(tick: Ticks): void {
    while (this.ends.length > 0 && !(this.ends[0]! > tick)) {
      const hold = this.holds[0]!;
      const button = this.buttons[0]!;
      this.popFirst();
      const left = hold.presses.get(button)! - 1;
      hold.presses.set(button, left);
      if (left === 0) hold.buttons--;
    }
  }

  /** Whether `finger` holds a button other than `button`. */
  fingerHoldsOther(finger: number | null, button: string): boolean {
    const hold = this.fingers.get(finger);
    if (hold === undefined || hold.buttons === 0) return false;
    return hold.buttons > 1 || !((hold.presses.get(button) ?? 0) > 0);
  }

  add(button: string, finger: number | null, until: Ticks): void {
    const end = Number.isNaN(until) ? -Infinity : until;
    let hold = this.fingers.get(finger);
    if (hold === undefined) {
      hold = { presses: new Map(), buttons: 0 };
      this.fingers.set(finger, hold);
    }
    const held = hold.presses.get(button) ?? 0;
    hold.presses.set(button, held + 1);
    if (held === 0) hold.buttons++;

    const { ends, buttons, holds } = this;
    let i = ends.length;
    ends.push(end);
    buttons.push(button);
    holds.push(hold);
    while (i > 0) {
      const parent = (i - 1) >> 1;
      if (ends[parent]! <= end) break;
      this.move(parent, i);
      i = parent;
    }
    ends[i] = end;
    buttons[i] = button;
    holds[i] = hold;
  }

  private popFirst(): void {
    const { ends, buttons, holds } = this;
    const end = ends.pop()!;
    const button = buttons.pop()!;
    const hold = holds.pop()!;
    if (ends.length === 0) return;
    let i = 0;
    for (;;) {
      const left = 2 * i + 1;
      if (left >= ends.length) break;
      const right = left + 1;
      const child = right < ends.length && ends[right]! < ends[left]! ? right : left;
      if (ends[child]! >= end) break;
      this.move(child, i);
      i = child;
    }
    ends[i] = end;
    buttons[i] = button;
    holds[i] = hold;
  }

  private move(from: number, to: number): void {
    this.ends[to] = this.ends[from]!;
    this.buttons[to] = this.buttons[from]!;
    this.holds[to] = this.holds[from]!;
  }
}
