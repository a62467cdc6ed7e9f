import { describe, expect, it } from 'vitest';
import { builtInInstruments } from '../../model/builtins';
import { barSpan, firstPressFrom, laneLayout } from './lane-layout';

const bGriff = builtInInstruments['button-accordion-b']();
const stage = { x: 0, y: 0, w: 1000, h: 600 };

describe('laneLayout', () => {
  it('runs the B-griff lanes outwards from the boards in {0, 0, 1000, 600} seen from the front', () => {
    const [right, left] = laneLayout(bGriff, stage, stage, 'front');
    expect(right!.hand).toBe('R');
    expect(right!.direction).toBe(-1);
    expect(right!.start).toBeCloseTo(245.418, 3);
    expect(right!.end).toBe(0);
    expect(right!.length / 3).toBeCloseTo(81.806, 3);
    expect(right!.thickness).toBeCloseTo(14.82, 2);
    expect(right!.fontSize).toBeCloseTo(10.67, 2);
    expect(left!.hand).toBe('L');
    expect(left!.direction).toBe(1);
    expect(left!.start).toBeCloseTo(754.581, 2);
    expect(left!.end).toBe(1000);
  });

  it('swaps the directions in the player view', () => {
    const lanes = laneLayout(bGriff, stage, stage, 'player');
    expect(lanes.map((l) => [l.hand, l.direction])).toEqual([
      ['R', 1],
      ['L', -1],
    ]);
    expect(lanes[0]!.start).toBeCloseTo(1000 - 245.418, 3);
  });

  it('leaves out a lane shorter than 24 pixels, and all of them when the instrument has no layout', () => {
    // The instrument spans 233.466 to 766.534; the free rectangle ends 20 px beyond the right board.
    const full = { x: 245.418 - 20, y: 0, w: 1000 - 245.418 + 20, h: 600 };
    expect(laneLayout(bGriff, stage, full, 'front').map((l) => l.hand)).toEqual(['L']);
    const noButtons = { ...bGriff, leftHand: { ...bGriff.leftHand, buttons: [] } };
    expect(laneLayout(noButtons, stage, stage, 'front')).toEqual([]);
  });

  it('gives thin instruments bars at least 4 px high and labels of 9 to 13 px', () => {
    const small = laneLayout(bGriff, { x: 0, y: 0, w: 200, h: 60 }, { x: 0, y: 0, w: 200, h: 60 }, 'front');
    expect(small[0]!.thickness).toBe(4);
    expect(small[0]!.fontSize).toBe(9);
    const large = laneLayout(bGriff, { x: 0, y: 0, w: 4000, h: 2400 }, { x: 0, y: 0, w: 4000, h: 2400 }, 'front');
    expect(large[0]!.fontSize).toBe(13);
  });
});

describe('barSpan', () => {
  const [right, left] = laneLayout(bGriff, stage, stage, 'front');
  const k = right!.length / 3;

  it.each([
    // start, end, position: near and far ends in seconds from the position
    [1, 2, 0, 1, 2],
    [0, 1, 0.5, 0, 0.5],
    // Starts inside the window, ends beyond it: drawn to the lane's end.
    [2, 10, 0, 2, 3],
  ])('a press from %s to %s seen at %s spans %s to %s s ahead', (start, end, position, near, far) => {
    const r = barSpan(right!, 3, start, end, position);
    expect(r.x).toBeCloseTo(right!.start - far * k, 9);
    expect(r.length).toBeCloseTo((far - near) * k - 1, 9);
    const l = barSpan(left!, 3, start, end, position);
    expect(l.x).toBeCloseTo(left!.start + near * (left!.length / 3), 9);
  });

  it('is at least 3 pixels long', () => {
    expect(barSpan(right!, 3, 1, 1.001, 0).length).toBe(3);
    expect(barSpan(right!, 3, 1, 1, 0).length).toBe(3);
  });

  it('reaches the case edge half a unit before its press starts', () => {
    const unit = right!.board.unit;
    const bar = barSpan(right!, 3, 1, 2, 1 - (0.5 * unit) / k);
    expect(bar.x + bar.length + 1).toBeCloseTo(right!.start - 0.5 * unit, 9);
  });
});

describe('firstPressFrom', () => {
  const presses = [0, 1, 1, 1, 2.5, 4].map((start) => ({ start }));
  it.each([
    [-1, 0],
    [0, 0],
    [0.5, 1],
    [1, 1],
    [1.0001, 4],
    [4, 5],
    [4.5, 6],
  ])('from %s is index %s', (time, index) => {
    expect(firstPressFrom(presses, time)).toBe(index);
  });

  it('is 0 for no presses', () => {
    expect(firstPressFrom([], 3)).toBe(0);
  });
});
