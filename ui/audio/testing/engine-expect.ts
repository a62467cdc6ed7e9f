// Assertions on the engine's measurements that hold alike in Chromium and in the
// program's own web view, so both test files judge a scene by the same rules.
import { expect } from 'vitest';
import type { countIn } from './engine-checks';

/** Clicks on time, the accented ones at 1760 Hz and the others at 1320 Hz, then the piece. */
export function expectCountIn(got: Awaited<ReturnType<typeof countIn>>, interval: number, rate: number, accented: number[]): void {
  got.clicks.forEach((c, k) => {
    expect(Math.abs(c.onset - (0.05 + (k * interval) / rate))).toBeLessThan(0.001);
    if (accented.includes(k)) expect(c.high).toBeGreaterThan(10 * c.low);
    else expect(c.low).toBeGreaterThan(10 * c.high);
    expect(c.silentAfter).toBeLessThan(1e-3);
  });
  // The piece starts one interval after the last click: 4 s after the first at rate 0.5.
  expect(Math.abs(got.note - got.start)).toBeLessThan(0.001);
  expect(got.noteTone).toBeGreaterThan(0.01);
}
