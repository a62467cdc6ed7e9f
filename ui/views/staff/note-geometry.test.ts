import { describe, expect, it } from 'vitest';
import { bellowsPoints, hairpinPoints, labelY, registerDots, slurCurve } from './mark-geometry';
import {
  accidentalColumns,
  accidentalOffset,
  beamBars,
  beamCount,
  beamLine,
  dotOffsets,
  dotStep,
  headShifts,
  headWidth,
  ledgerSteps,
  stemOf,
  tieCurve,
} from './note-geometry';

const s = 10; // pixels per staff space

describe('heads a second apart', () => {
  it('puts D4 of a C4-D4-E4 cluster right of an up stem and leaves C4 and E4 left of it', () => {
    expect(headShifts([28, 29, 30], true, 1.3)).toEqual([0, 1.2, 0]);
  });

  it('moves heads left of a down stem, visiting from the top', () => {
    expect(headShifts([28, 29, 30], false, 1.3)).toEqual([0, -1.2, 0]);
    // From the top: F moves, E stays because F moved, D moves again.
    expect(headShifts([29, 30, 31], false, 1.3)).toEqual([0, -1.2, 0]);
    expect(headShifts([28, 29, 30, 31], false, 1.3)).toEqual([-1.2, 0, -1.2, 0]);
  });

  it('leaves thirds and unisons where they are', () => {
    expect(headShifts([28, 30, 32], true, 1.3)).toEqual([0, 0, 0]);
    expect(headShifts([31, 31], true, 1.3)).toEqual([0, 0]);
  });
});

describe('accidentals', () => {
  it('share the first column six or more steps apart and step 1.1 spaces left when closer', () => {
    const sharp = 1;
    expect(
      accidentalColumns([
        { step: 28, accidental: sharp },
        { step: 34, accidental: sharp },
      ]),
    ).toEqual([0, 0]);
    expect(
      accidentalColumns([
        { step: 28, accidental: sharp },
        { step: 30, accidental: 0 },
        { step: 33, accidental: -1 },
      ]),
    ).toEqual([2, 1, 0]);
    expect(accidentalColumns([{ step: 28, accidental: sharp }, { step: 30 }, { step: 36, accidental: -1 }])).toEqual([
      0,
      undefined,
      0,
    ]);
    expect(accidentalOffset(1, 0)).toBeCloseTo(-(0.25 + 0.976), 9);
    expect(accidentalOffset(-1, 2)).toBeCloseTo(-(0.25 + 0.812) - 2.2, 9);
  });
});

describe('ledger lines and dots', () => {
  it.each([
    ['R', 28, [28]], // C4 below the treble staff
    ['R', 27, [28]],
    ['R', 26, [28, 26]],
    ['R', 30, []],
    ['R', 40, [40]], // A5 above it
    ['R', 43, [40, 42]],
    ['L', 16, [16]], // E2 below the bass staff
    ['L', 28, [28]], // C4 above it
  ] as const)('a %s head on step %s takes ledger lines on %j', (hand, step, steps) => {
    expect(ledgerSteps(hand, step)).toEqual(steps);
  });

  it('puts the dot of a note on a line in the space above, and of a note in a space beside it', () => {
    expect(dotStep(30)).toBe(31);
    expect(dotStep(31)).toBe(31);
    expect(dotStep(-2)).toBe(-1);
    expect(dotStep(-3)).toBe(-3);
    const [first, second] = dotOffsets(2, 1.3, 1.2);
    expect(first).toBeCloseTo(2.8, 9);
    expect(second).toBeCloseTo(3.3, 9);
  });
});

describe('stems and beams', () => {
  it('runs a stem 3.5 spaces past the outermost head and at least to the middle line', () => {
    // Heads at y 100 and 80, middle line at 60.
    expect(stemOf(0, 1.3, 100, 80, 60, true, s)).toEqual({ x: 12.5, start: 98.4, end: 45 });
    expect(stemOf(0, 1.3, 100, 80, 60, false, s)).toEqual({ x: 0.5, start: 81.7, end: 135 });
    // A high note's down stem still reaches the middle line.
    expect(stemOf(0, 1.3, 20, 20, 60, false, s).end).toBe(60);
    expect(beamLine([stemOf(0, 1.3, 100, 100, 60, true, s), stemOf(20, 1.3, 80, 80, 60, true, s)], true)).toBe(45);
  });

  it('counts beams by value', () => {
    expect([4, 2, 1, 0.75, 0.5, 0.25, 0.125].map(beamCount)).toEqual([0, 0, 0, 0, 1, 2, 3]);
  });

  it('gives the sixteenth after an eighth a stub to the left, and the sixteenth before one a stub to the right', () => {
    const eighthSixteenth = beamBars(
      [
        { x: 0, count: 1 },
        { x: 50, count: 2 },
      ],
      0,
      true,
      s,
    );
    expect(eighthSixteenth).toEqual([
      { x: -0.5, y: 0, w: 51, h: 5 },
      { x: 39, y: 7.5, w: 11, h: 5 },
    ]);
    const sixteenthEighth = beamBars(
      [
        { x: 0, count: 2 },
        { x: 50, count: 1 },
      ],
      0,
      true,
      s,
    );
    expect(sixteenthEighth[1]).toEqual({ x: 0, y: 7.5, w: 11, h: 5 });
  });

  it('joins neighbouring sixteenths with a full second beam, below the first for a down stem', () => {
    const bars = beamBars(
      [
        { x: 0, count: 2 },
        { x: 20, count: 2 },
        { x: 40, count: 1 },
        { x: 60, count: 3 },
      ],
      100,
      false,
      s,
    );
    expect(bars).toEqual([
      { x: -0.5, y: 95, w: 61, h: 5 },
      { x: 0, y: 87.5, w: 20, h: 5 },
      { x: 49, y: 87.5, w: 11, h: 5 },
      { x: 49, y: 80, w: 11, h: 5 },
    ]);
  });
});

describe('ties', () => {
  const ppq = 960;
  const scale = (7.5 * s) / ppq;
  // From the right edge of a head centred on the tick to 0.65 spaces before the next tick.
  const tieFor = (len: number) => tieCurve(0.65 * s, len * scale - 0.65 * s, 50, true, s);

  it('hides the tie leaving a thirty-second and shows the one leaving a sixteenth', () => {
    expect(tieFor(ppq / 8)).toBeUndefined();
    expect(tieFor(ppq / 4)).toBeDefined();
  });

  it('hangs below the heads of an up stem and above those of a down stem', () => {
    const below = tieCurve(0, 100, 50, true, s)!;
    expect(below.y0).toBeCloseTo(55.5, 9);
    expect(below.outerY).toBeCloseTo(55.5 + 12, 9); // capped at 1.2 spaces
    expect(below.innerY).toBeCloseTo(55.5 + 12 - 2.1, 9);
    const above = tieCurve(0, 20, 50, false, s)!;
    expect(above.outerY).toBeCloseTo(44.5 - (0.18 * 20 + 3), 9);
  });
});

describe('marks', () => {
  it('bulges a slur by at most 3 spaces on its side', () => {
    const below = slurCurve(0, 1000, 100, 100, false, s);
    expect(below).toMatchObject({ x0: 2, x1: 998, y0: 111, y1: 111, outerY: 141 });
    const above = slurCurve(0, 100, 100, 80, true, s);
    expect(above.outerY).toBeCloseTo(69 - (12 + 0.04 * 96), 9);
    expect(above.innerY).toBeCloseTo(above.outerY + 2.4, 9);
  });

  it('lifts a label above a bellows mark at its tick', () => {
    const staffTop = 200;
    const plain = labelY(staffTop, undefined, 0, undefined, s);
    expect(plain).toBe(190);
    // A high note with its stem up pushes the label above the stem's end.
    expect(labelY(staffTop, { value: 1, stemUp: true }, 180, undefined, s)).toBe(180 - 35 - 8);
    expect(labelY(staffTop, { value: 4, stemUp: true }, 180, undefined, s)).toBe(180 - 6 - 8);
    const bellowsTop = 240 - 7.2 * s;
    expect(labelY(staffTop, undefined, 0, bellowsTop, s)).toBe(bellowsTop);
    expect(bellowsTop).toBeLessThan(bellowsPoints(0, 240, true, s)[0]!.y);
  });

  it('draws a hairpin at least one space long, opening right for a crescendo only', () => {
    const cresc = hairpinPoints(100, 102, 50, true, s);
    expect(cresc.map((p) => p.x)).toEqual([110, 100, 110]);
    const dim = hairpinPoints(100, 200, 50, false, s);
    expect(dim.map((p) => p.x)).toEqual([100, 192, 100]);
    expect(dim.map((p) => p.y)).toEqual([40.5, 47, 53.5]);
  });

  it('shows a register by its reeds: high above, up to three 8-foot reeds across, low below', () => {
    const dots = registerDots({ low: true, middle: 4, high: false }, { x: 0, y: 0 }, s);
    const r = 11.5;
    expect(dots.map((d) => [d.x, d.y])).toEqual([
      [-0.5 * r, 0],
      [0, 0],
      [0.5 * r, 0],
      [0, 0.55 * r],
    ]);
  });

  it('draws push as a chevron and anything else as a hook', () => {
    expect(bellowsPoints(0, 100, true, s)).toEqual([
      { x: -3.5, y: 35.5 },
      { x: 3.5, y: 42 },
      { x: -3.5, y: 48.5 },
    ]);
    expect(bellowsPoints(0, 100, false, s)[2]).toEqual({ x: 3.5, y: 49 });
  });

  it('makes a whole head wider than the others', () => {
    expect(headWidth(4)).toBe(1.492);
    expect(headWidth(2)).toBe(1.3);
  });
});
