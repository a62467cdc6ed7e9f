import { describe, expect, it } from 'vitest';
import { ClockReadings } from './clock-readings';

/** Readings made at `at` (ms) giving `value` (s), as blocks bring them. */
type Reading = readonly [at: number, value: number];

/** A dozen readings 46 ms apart from `from` ms on, as the clock usually reads: 0.12 s give or take 0.02. */
const steady = (from: number): Reading[] =>
  [0.1, 0.12, 0.11, 0.13, 0.1, 0.12, 0.11, 0.13, 0.1, 0.12, 0.11, 0.13].map((value, i) => [from + 46 * i, value]);

/** Takes the readings in turn until there are enough, as a recording does, and places the sound by them. */
function placed(readings: readonly Reading[]): number {
  const clock = new ClockReadings();
  for (const [at, value] of readings) {
    if (clock.enough) break;
    clock.take(at, () => value);
  }
  return clock.median();
}

describe('ClockReadings', () => {
  it.each<{ when: string; readings: Reading[] }>([
    {
      when: 'one reading in the middle was 0.3 s off',
      readings: steady(0).map(([at, value], i) => [at, i === 6 ? 0.42 : value]),
    },
    {
      // The blocks a tap held, about two seconds' worth, reach the page in one task, when the
      // output had just rendered far ahead.
      when: 'every reading of the first task was 0.3 s off',
      readings: [...Array.from({ length: 43 }, (_, i): Reading => [500 + 0.05 * i, 0.42]), ...steady(546)],
    },
  ])('places the sound by the clock as it usually reads, though $when', ({ readings }) => {
    expect(placed(readings)).toBe(0.12);
  });
});
