import { describe, expect, it } from 'vitest';
import { fingerColour, mixColour, roundRectPath, theme } from './theme';

describe('fingerColour', () => {
  it.each([
    [1, '#a374e0'],
    [2, '#3d8fe0'],
    [5, '#e5484d'],
    [6, '#a374e0'],
    [12, '#3d8fe0'],
    [0, theme.hand],
    [null, theme.hand],
    [undefined, theme.hand],
    [-1, theme.hand],
    [2.5, theme.hand],
    [Number.NaN, theme.hand],
  ])('finger %s is %s', (finger, colour) => {
    expect(fingerColour(finger)).toBe(colour);
  });
});

describe('mixColour', () => {
  it.each([
    ['#e5484d', '#ffffff', 0.55, 'rgb(243,173,175)'],
    ['#e5484d', '#000000', 0.45, 'rgb(126,40,42)'],
    ['#000000', '#ffffff', 0, 'rgb(0,0,0)'],
    ['#000000', '#ffffff', 1, 'rgb(255,255,255)'],
    // 0 + 255 × 0.5 = 127.5: halves round up.
    ['#000000', '#ffffff', 0.5, 'rgb(128,128,128)'],
    ['#ffffff', '#000000', 0.5, 'rgb(128,128,128)'],
  ])('%s towards %s at %s is %s', (from, to, t, mixed) => {
    expect(mixColour(from, to, t)).toBe(mixed);
  });
});

/** Records path calls, so the corner arcs can be checked. */
function pathRecorder() {
  const calls: Array<[string, ...number[]]> = [];
  const record =
    (name: string) =>
    (...args: number[]) =>
      void calls.push([name, ...args]);
  const context = {
    beginPath: record('beginPath'),
    moveTo: record('moveTo'),
    arcTo: record('arcTo'),
    closePath: record('closePath'),
  } as unknown as CanvasRenderingContext2D;
  return { context, calls };
}

describe('roundRectPath', () => {
  it('starts a new path, goes clockwise through the four corners and closes', () => {
    const { context, calls } = pathRecorder();
    roundRectPath(context, 10, 20, 100, 50, 8);
    expect(calls).toEqual([
      ['beginPath'],
      ['moveTo', 18, 20],
      ['arcTo', 110, 20, 110, 70, 8],
      ['arcTo', 110, 70, 10, 70, 8],
      ['arcTo', 10, 70, 10, 20, 8],
      ['arcTo', 10, 20, 110, 20, 8],
      ['closePath'],
    ]);
  });

  it.each([
    // w, h, asked radius, radius used
    [3, 14.82, 5, 1.5],
    [40, 4, 5, 2],
    [10, 10, 5, 5],
    [10, 10, -2, 0],
    [10, 10, Number.NaN, 0],
  ])('a %s × %s rectangle with radius %s uses %s', (w, h, radius, used) => {
    const { context, calls } = pathRecorder();
    roundRectPath(context, 0, 0, w, h, radius);
    const arcs = calls.filter((c) => c[0] === 'arcTo');
    expect(arcs).toHaveLength(4);
    for (const arc of arcs) expect(arc[5]).toBe(used);
    expect(calls[1]).toEqual(['moveTo', used, 0]);
  });
});
