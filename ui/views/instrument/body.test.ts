import { describe, expect, it } from 'vitest';
import { builtInInstruments } from '../../model/builtins';
import { bellowsMeasures } from './body';
import { instrumentGeometry } from './geometry';

describe('bellowsMeasures', () => {
  it('gives the B-griff accordion in {0, 0, 1000, 600} end frames of 9.084, 28 folds of 4.900 and corners 7.171 deep', () => {
    const b = builtInInstruments['button-accordion-b']();
    const g = instrumentGeometry(b.rightHand, b.leftHand, { x: 0, y: 0, w: 1000, h: 600 }, 'front')!;
    const m = bellowsMeasures(g.bellows, g.unit);
    expect(g.bellows.w).toBeCloseTo(155.378, 3);
    expect(m.frame).toBeCloseTo(9.084, 3);
    expect(m.folds).toBe(28);
    expect(m.foldWidth).toBeCloseTo(4.9, 3);
    expect(m.cornerDepth).toBeCloseTo(7.171, 3);
    expect(m.spanX).toBeCloseTo(g.bellows.x + m.frame, 9);
    expect(m.spanWidth).toBeCloseTo(m.folds * m.foldWidth, 9);
  });

  it.each([
    // width in units, unit, folds
    [6.5, 1, 28],
    [6.5, 1000, 28],
    // 2.84 / 0.2 = 14.2 → 14.
    [3.6, 10, 14],
    // 3.04 / 0.2 = 15.2 → 15 → 14: rounded down to an even number.
    [3.8, 10, 14],
    // Never under 10.
    [1, 10, 10],
  ])('a bellows %s units wide at unit %s has %s folds', (width, unit, folds) => {
    const m = bellowsMeasures({ x: 0, y: 0, w: width * unit, h: 100 }, unit);
    expect(m.folds).toBe(folds);
    expect(m.folds % 2).toBe(0);
  });

  it('keeps the corner pieces within one and a half folds', () => {
    const m = bellowsMeasures({ x: 0, y: 0, w: 1.5 * 10, h: 100 }, 10);
    expect(m.cornerDepth).toBeCloseTo(1.5 * m.foldWidth, 9);
  });
});
