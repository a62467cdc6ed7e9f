import { describe, expect, it } from 'vitest';

import { buildPlan } from '../../model/plan';
import { samplePiece } from '../../model/testing/pieces';
import { formatClock, lastBarOf, loopRangeOf, ratePercent, seekBarStyle, shownBarBeat } from './timeline';

// Twenty eighth notes in 3/4: three whole bars and a short fourth.
const plan = buildPlan(samplePiece(40));

describe('clocks', () => {
  it.each([
    [0, '0:00'],
    [59.99, '0:59'],
    [75, '1:15'],
    [3725, '62:05'],
    [-3, '0:00'],
    [Number.NaN, '0:00'],
  ])('writes %d s as %s', (seconds, text) => {
    expect(formatClock(seconds)).toBe(text);
  });

  it('shows the rate as a whole percentage', () => {
    expect([0.25, 0.5, 1, 1.75].map(ratePercent)).toEqual(['25%', '50%', '100%', '175%']);
  });
});

describe('bars', () => {
  it('finds the bar holding the last millisecond, at least 1', () => {
    expect(lastBarOf(plan)).toBe(plan.barBeat(plan.duration - 0.001).bar);
    expect(lastBarOf(plan)).toBe(4);
    expect(lastBarOf(undefined)).toBe(1);
    expect(lastBarOf({ ...plan, duration: 0 })).toBe(1);
  });

  it('shows the position in its bar, and the end of the piece in the last bar', () => {
    expect(shownBarBeat(plan, 0)).toMatchObject({ bar: 1, beat: 1 });
    expect(shownBarBeat(plan, plan.barTime(3))).toMatchObject({ bar: 3, beat: 1 });
    expect(shownBarBeat(plan, plan.duration).bar).toBe(4);
    // Eighteen eighths in 3/4 end on a bar line: the duration is the start of bar 4.
    const whole = buildPlan(samplePiece(36));
    expect(whole.barBeat(whole.duration)).toMatchObject({ bar: 4, beat: 1 });
    expect(shownBarBeat(whole, whole.duration).bar).toBe(3);
    expect(shownBarBeat(whole, whole.duration + 5).bar).toBe(3);
  });

  it('loops from the start of the first bar to the start of the bar after the last, within the piece', () => {
    expect(loopRangeOf(plan, { from: 2, to: 2 })).toEqual({ start: plan.barTime(2), end: plan.barTime(3) });
    expect(loopRangeOf(plan, { from: 1, to: lastBarOf(plan) })).toEqual({ start: 0, end: plan.duration });
  });
});

describe('the seek bar', () => {
  it('marks progress and, with loop marks, the band; a loop over the whole piece covers the track', () => {
    expect(seekBarStyle(plan, plan.duration / 4, undefined)).toEqual({ '--progress': '25%' });
    expect(seekBarStyle(plan, 0, { from: 1, to: lastBarOf(plan) })).toEqual({
      '--progress': '0%',
      '--loop-a': '0%',
      '--loop-b': '100%',
    });
  });
});
