import { describe, expect, it } from 'vitest';
import { heardTimeEstimate, outputLatencyOf } from './heard-time';
import type { ClockReading } from './heard-time';

const reading = (r: Partial<ClockReading>): ClockReading => ({ now: 10, wallNow: 50_000, ...r });

describe('output latency', () => {
  it.each<[string, Partial<ClockReading>, number]>([
    ['output latency when reported', { outputLatency: 0.04, baseLatency: 0.01 }, 0.04],
    ['base latency when output latency is 0', { outputLatency: 0, baseLatency: 0.01 }, 0.01],
    ['base latency when output latency is not a number', { outputLatency: Number.NaN, baseLatency: 0.01 }, 0.01],
    ['base latency when output latency is infinite', { outputLatency: Infinity, baseLatency: 0.02 }, 0.02],
    ['a latency of 2 s counts as 0.5 s', { outputLatency: 2 }, 0.5],
    ['a negative base latency counts as 0', { baseLatency: -0.1 }, 0],
    ['neither reported', {}, 0],
    ['neither finite', { outputLatency: Number.NaN, baseLatency: Infinity }, 0],
  ])('%s', (_name, r, latency) => {
    expect(outputLatencyOf(reading(r))).toBe(latency);
    expect(heardTimeEstimate(reading(r), 0)).toBeCloseTo(10 - latency, 12);
  });
});

describe('output timestamp', () => {
  // The clock reads 10 s now; the wall clock reads 50 000 ms.
  it.each<[string, ClockReading['timestamp'], number]>([
    ['a plausible timestamp wins over the latency', { contextTime: 9.9, performanceTime: 49_980 }, 9.92],
    ['exactly the clock time is plausible', { contextTime: 9.9, performanceTime: 49_900 }, 10],
    ['ahead of the clock is ignored', { contextTime: 9.95, performanceTime: 49_900 }, 9.97],
    ['1 s behind the clock is ignored', { contextTime: 8.9, performanceTime: 49_900 }, 9.97],
    ['just under 1 s behind is taken', { contextTime: 8.95, performanceTime: 49_900 }, 9.05],
    ['a zero context time is ignored', { contextTime: 0, performanceTime: 49_900 }, 9.97],
    ['a zero wall time is ignored', { contextTime: 9.9, performanceTime: 0 }, 9.97],
    ['a missing wall time is ignored', { contextTime: 9.9 }, 9.97],
    ['a wall time after now is ignored', { contextTime: 9.9, performanceTime: 50_050 }, 9.97],
  ])('%s', (_name, timestamp, heard) => {
    expect(heardTimeEstimate(reading({ outputLatency: 0.03, timestamp }), 0)).toBeCloseTo(heard, 9);
  });
});

describe('hold against small step-backs', () => {
  // A fake clock: each step sets the audio clock and the latency the output reports.
  it('holds a step back of 0.03 s, then takes one of 0.2 s', () => {
    const steps: Array<[now: number, latency: number, expected: number]> = [
      [1.0, 0.01, 0.99],
      [1.02, 0.06, 0.99], // 0.96 would step back by 0.03: held
      [1.05, 0.01, 1.04],
      [1.06, 0.22, 0.84], // a step back of 0.2: taken
      [1.07, 0.22, 0.85],
    ];
    let heard = 0;
    for (const [now, latency, expected] of steps) {
      heard = heardTimeEstimate(reading({ now, outputLatency: latency }), heard);
      expect(heard).toBeCloseTo(expected, 12);
    }
  });

  it.each([
    ['no step back', 5, 4.9, 5],
    ['0.049 s back is held', 5, 5.049, 5.049],
    ['0.051 s back is taken', 5, 5.051, 5],
    ['0.2 s back is taken', 5, 5.2, 5],
  ])('%s', (_name, estimate, last, want) => {
    expect(heardTimeEstimate(reading({ now: estimate }), last)).toBeCloseTo(want, 12);
  });
});
