// Bar and clock arithmetic of the transport: the last bar, a loop of bars in piece
// seconds, the clocks' text and the seek bar's marks.
import type { LoopRange } from '../../audio/engine';
import type { PlaybackPlan } from '../../model/plan';
import type { BarBeat } from '../../model/tempo';
import type { PieceSeconds } from '../../model/units';
import type { CompleteLoop } from './loop-machine';

/** The bar that holds the piece's last millisecond; at least 1, and 1 without a plan. */
export function lastBarOf(plan: PlaybackPlan | undefined): number {
  if (plan === undefined) return 1;
  return Math.max(1, plan.barBeat(lastMoment(plan)).bar);
}

const lastMoment = (plan: PlaybackPlan): PieceSeconds => Math.max(0, plan.duration - 0.001);

/**
 * The bar and beat the position pill shows. A piece played to its end rests at its duration,
 * which is the start of a bar after the last; the pill stays in the last bar.
 */
export function shownBarBeat(plan: PlaybackPlan, position: PieceSeconds): BarBeat {
  return plan.barBeat(Math.min(position, lastMoment(plan)));
}

/** The engine's loop for whole bars: from the start of `from` to the start of the bar after `to`, within the piece. */
export function loopRangeOf(plan: PlaybackPlan, { from, to }: CompleteLoop): LoopRange {
  return { start: plan.barTime(from), end: Math.min(plan.duration, plan.barTime(to + 1)) };
}

/** Whole seconds as minutes and two-digit seconds; minutes neither limited nor padded. */
export function formatClock(seconds: PieceSeconds): string {
  const whole = Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds)) : 0;
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

const percent = (part: number, whole: number): string => `${whole > 0 ? (part / whole) * 100 : 0}%`;

/** The seek bar's style values: the progress and, with loop marks, the band's two ends. */
export function seekBarStyle(
  plan: PlaybackPlan,
  position: PieceSeconds,
  marks: CompleteLoop | undefined,
): Record<string, string> {
  const style: Record<string, string> = { '--progress': percent(position, plan.duration) };
  if (marks !== undefined) {
    const range = loopRangeOf(plan, marks);
    style['--loop-a'] = percent(range.start, plan.duration);
    style['--loop-b'] = percent(range.end, plan.duration);
  }
  return style;
}

/** The tempo factor as the rate button shows it, as "75%". */
export const ratePercent = (rate: number): string => `${Math.round(rate * 100)}%`;
