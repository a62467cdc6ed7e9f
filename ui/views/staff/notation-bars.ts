// The bar list of the staff: every bar of every time signature up to an end tick.
// Signatures are taken in tick order (stably, the later of two on one tick
// governing) and those without a usable bar length are skipped, so the list is
// always ascending and finite; a piece of absurdly short bars is cut off at
// `MAX_BARS`, as the metronome's beats are.
import type { TimeSignature } from '../../model/documents';
import { lastAtOrBefore } from '../../model/tempo';
import type { BarSpan } from './notation-model';

/** More bars than any piece is written in; beyond it the staff shows nothing. */
export const MAX_BARS = 100_000;

const commonTime: TimeSignature = { tick: 0, num: 4, den: 4 };

function barLength(sig: TimeSignature, ppq: number): number {
  return ((ppq * 4) / sig.den) * sig.num;
}

/** The bars from the first signature until the end tick is covered; at least one. */
export function barSpans(signatures: readonly TimeSignature[], ppq: number, endTick: number): BarSpan[] {
  const usable = signatures
    .filter((s) => Number.isFinite(s.tick) && barLength(s, ppq) > 0 && Number.isFinite(barLength(s, ppq)))
    .sort((a, b) => a.tick - b.tick);
  const list = usable.length > 0 ? usable : [commonTime];
  const bars: BarSpan[] = [];
  for (let i = 0; i < list.length && bars.length < MAX_BARS; i++) {
    const sig = list[i]!;
    const next = list[i + 1]?.tick;
    const length = barLength(sig, ppq);
    const limit = next ?? Math.max(endTick, sig.tick + 1);
    // Multiplying rather than adding keeps long runs of fractional bars from drifting.
    for (let k = 0, tick = sig.tick; tick < limit && bars.length < MAX_BARS; k++, tick = sig.tick + k * length) {
      const end = next === undefined ? tick + length : Math.min(tick + length, next);
      bars.push({ tick, end, num: sig.num, den: sig.den });
    }
  }
  // Only a ppq without length leaves nothing: one bar still holds the staff.
  if (bars.length === 0) bars.push({ tick: 0, end: Math.max(1, endTick), num: 4, den: 4 });
  return bars;
}

/** Index of the bar that holds a tick; ticks before the first bar belong to it. */
export function barIndexAt(bars: readonly BarSpan[], tick: number): number {
  return Math.max(0, lastAtOrBefore(bars, tick, barTick));
}

const barTick = (bar: BarSpan): number => bar.tick;

export function barAt(bars: readonly BarSpan[], tick: number): BarSpan {
  return bars[barIndexAt(bars, tick)]!;
}
