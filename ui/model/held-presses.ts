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

export class HeldPresses {
  private readonly heap: HeldPress[] = [];
  /** Finger to the number of held presses per button. */
  private readonly fingers = new Map<number | null, Map<string, number>>();

  get count(): number {
    return this.heap.length;
  }

  /** Lets go of every press that is not still held at `tick` (its end is not above it). */
  releaseAt(tick: Ticks): void {
    while (this.heap.length > 0 && !((this.heap[0] as HeldPress).end > tick)) {
      const press = this.popFirst();
      const buttons = this.fingers.get(press.finger) as Map<string, number>;
      const left = (buttons.get(press.button) as number) - 1;
      if (left > 0) buttons.set(press.button, left);
      else buttons.delete(press.button);
      if (buttons.size === 0) this.fingers.delete(press.finger);
    }
  }

  /** Whether `finger` holds a button other than `button`. */
  fingerHoldsOther(finger: number | null, button: string): boolean {
    const buttons = this.fingers.get(finger);
    if (buttons === undefined) return false;
    return buttons.size > 1 || !buttons.has(button);
  }

  add(button: string, finger: number | null, end: Ticks): void {
    const press = { button, finger, end: Number.isNaN(end) ? -Infinity : end };
    let buttons = this.fingers.get(finger);
    if (buttons === undefined) {
      buttons = new Map();
      this.fingers.set(finger, buttons);
    }
    buttons.set(button, (buttons.get(button) ?? 0) + 1);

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
