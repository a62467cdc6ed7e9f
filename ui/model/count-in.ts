// The clicks that precede playing from a position: one bar of the metre in force,
// or, at the very start of a piece that opens with a short pickup bar, a full bar
// of the following metre plus the beats the pickup lacks.
import type { TimeSignature } from './documents';
import { lastAtOrBefore, reachedTick } from './tempo';
import type { PieceSeconds, Ticks } from './units';

export interface CountIn {
  /** Number of clicks. */
  beats: number;
  /** Time between clicks. */
  interval: PieceSeconds;
  /** Clicks per bar; the first of each group is accented. */
  barBeats: number;
}

/** `signatures` must not be empty; `sec` maps ticks to piece time. */
export function countInAt(
  tick: Ticks,
  ppq: Ticks,
  signatures: readonly TimeSignature[],
  sec: (tick: Ticks) => PieceSeconds,
): CountIn {
  const barLength = (m: TimeSignature): Ticks => (m.num * 4 * ppq) / m.den;
  // A metre that starts at the position is in force there, as the bar arithmetic judges it.
  const index = Math.max(
    0,
    lastAtOrBefore(signatures, reachedTick(tick, ppq), (m) => m.tick),
  );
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
