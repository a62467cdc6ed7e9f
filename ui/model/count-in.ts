// The clicks that precede playing from a position: one bar of the metre in force,
// or, at the very start of a piece that opens with a short pickup bar, a full bar
// of the following metre plus the beats the pickup lacks.
import { lastAtOrBefore } from './tempo';

export interface CountIn {
  /** Number of clicks. */
  beats: number;
  /** Piece seconds between clicks. */
  interval: number;
  /** Clicks per bar; the first of each group is accented. */
  barBeats: number;
}

interface Metre {
  tick: number;
  num: number;
  den: number;
}

/** `signatures` must not be empty; `sec` maps ticks to piece seconds. */
export function countInAt(
  tick: number,
  ppq: number,
  signatures: readonly Metre[],
  sec: (tick: number) => number,
): CountIn {
  const barLength = (m: Metre): number => (m.num * 4 * ppq) / m.den;
  const index = Math.max(0, lastAtOrBefore(signatures, tick, (m) => m.tick));
  const current = signatures[index]!;
  const next = signatures[index + 1];
  const pickup =
    tick === 0 && next !== undefined && next.tick === barLength(current) && barLength(current) < barLength(next)
      ? next
      : undefined;
  const used = pickup ?? current;
  const beatLength = (ppq * 4) / used.den;
  // The beats the pickup lacks; halves round up.
  const extra = pickup ? Math.floor((barLength(used) - barLength(current)) / beatLength + 0.5) : 0;
  return {
    beats: used.num + extra,
    interval: sec(tick + beatLength) - sec(tick),
    barBeats: used.num,
  };
}
