// The presses of one hand that may still be held, for the validator's fingering
// checks. Presses leave in the order of their ends through a binary heap, and each
// finger's buttons are counted, so a score that holds thousands of buttons at once
// costs logarithmic time per press rather than a scan of everything held.
import type { Ticks } from './units';

interface HeldPress {
  button: string;
  finger: number | null;
  /** Tick + duration; NaN counts as already over. */
  end: Ticks;
}

interface FingerHold {
  /** Held presses per button, 0 for a button let go. */
  presses: Map<string, number>;
  /** The buttons with held presses. */
  buttons: number;
}

export class HeldPresses {
  private readonly heap: HeldPress[] = [];
  /**
   * Finger to the number of held presses per button and how many buttons it holds. Entries
   * stay when they fall to nothing: the same few fingers and buttons come back press after
   * press, and making and dropping their maps each time was most of the work.
   */
  private readonly fingers = new Map<number | null, FingerHold>();

  get count(): number {
    return this.heap.length;
  }

  /** Lets go of every press that is not still held at `tick` (its end is not above it). */
  releaseAt(tick: Ticks): void {
    while (this.heap.length > 0 && !((this.heap[0] as HeldPress).end > tick)) {
      const press = this.popFirst();
      const hold = this.fingers.get(press.finger) as FingerHold;
      const left = (hold.presses.get(press.button) as number) - 1;
      hold.presses.set(press.button, left);
      if (left === 0) hold.buttons--;
    }
  }

  /** Whether `finger` holds a button other than `button`. */
  fingerHoldsOther(finger: number | null, button: string): boolean {
    const hold = this.fingers.get(finger);
    if (hold === undefined || hold.buttons === 0) return false;
    return hold.buttons > 1 || !((hold.presses.get(button) ?? 0) > 0);
  }

  add(button: string, finger: number | null, end: Ticks): void {
    const press = { button, finger, end: Number.isNaN(end) ? -Infinity : end };
    let hold = this.fingers.get(finger);
    if (hold === undefined) {
      hold = { presses: new Map(), buttons: 0 };
      this.fingers.set(finger, hold);
    }
    const held = hold.presses.get(button) ?? 0;
    hold.presses.set(button, held + 1);
    if (held === 0) hold.buttons++;

    const heap = this.heap;
    let i = heap.length;
    heap.push(press);
    while (i > 0) {
      const parent = (i - 1) >> 1;
      if ((heap[parent] as HeldPress).end <= press.end) break;
      heap[i] = heap[parent] as HeldPress;
      i = parent;
    }
    heap[i] = press;
  }

  private popFirst(): HeldPress {
    const heap = this.heap;
    const first = heap[0] as HeldPress;
    const last = heap.pop() as HeldPress;
    if (heap.length === 0) return first;
    let i = 0;
    for (;;) {
      const left = 2 * i + 1;
      if (left >= heap.length) break;
      const right = left + 1;
      const child = right < heap.length && (heap[right] as HeldPress).end < (heap[left] as HeldPress).end ? right : left;
      if ((heap[child] as HeldPress).end >= last.end) break;
      heap[i] = heap[child] as HeldPress;
      i = child;
    }
    heap[i] = last;
    return first;
  }
}
