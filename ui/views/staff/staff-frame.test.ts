import { describe, expect, it } from 'vitest';
import { keyChangeAt } from './key-change';
import { staffExtents } from './staff-extents';
import {
  barLineShown,
  barLineX,
  barRange,
  currentBarIndex,
  headerSpaces,
  marksReach,
  musicOffset,
  musicWindow,
  staffFrame,
  xOfTick,
  yOfStep,
} from './staff-frame';
import { PPQ, engrave, note } from '../testing/notation-fixture';

const Q = PPQ;
const BAR = 4 * Q;
const plain = { above: 4, gap: 4, below: 3, dynamics: 2.6 }; // 19 spaces in all
const wide = { x: 0, y: 0, w: 1200, h: 190 };

describe('the staff frame', () => {
  const notation = engrave([note(0, 400 * BAR)]);

  it('draws nothing under a staff space of 3 pixels or in a rect under 120 pixels wide', () => {
    expect(staffFrame(notation, plain, { x: 0, y: 0, w: 800, h: 56 }, 0)).toBeUndefined();
    expect(staffFrame(notation, plain, { x: 0, y: 0, w: 800, h: 57 }, 0)?.space).toBe(3);
    expect(staffFrame(notation, plain, { x: 0, y: 0, w: 119, h: 190 }, 0)).toBeUndefined();
    expect(staffFrame(notation, plain, { x: 0, y: 0, w: 120, h: 190 }, 0)).toBeDefined();
  });

  it('stops the staff space at 12 pixels and centres the grand staff in a tall band', () => {
    const frame = staffFrame(notation, plain, { x: 10, y: 100, w: 800, h: 1000 }, 0)!;
    expect(frame.space).toBe(12);
    // 19 spaces of 12 pixels in 1000: 386 above and below, then 4 spaces to the treble top line.
    expect(frame.trebleTop).toBe(100 + 386 + 48);
    expect(frame.bottom).toEqual({ R: 534 + 48, L: 534 + 12 * 12 });
    expect(yOfStep(frame, 'R', 38)).toBe(534);
    expect(yOfStep(frame, 'L', 18)).toBe(frame.bottom.L);
    expect(frame.dynamicsY).toBeCloseTo(582 + 2.6 * 12, 9);
  });

  it('walks the playhead from 2.2 spaces right of the header to 22 % of the music area, then scrolls', () => {
    const at = (tick: number) => staffFrame(notation, plain, wide, tick)!;
    const start = at(0);
    expect(start.space).toBe(10);
    expect(start.musicLeft).toBe(60); // 3.4 + 2.6 spaces in C
    expect(start.playheadX).toBe(82);
    expect(start.scroll).toBe(0);
    // 22 % of the 1140-pixel music area is 250.8 pixels from its edge, at 75 pixels a quarter.
    const settles = ((250.8 - 22) / 75) * Q;
    expect(at(settles / 2).playheadX).toBeCloseTo(60 + 22 + (250.8 - 22) / 2, 9);
    expect(at(settles / 2).scroll).toBe(0);
    for (const tick of [settles, settles + 10 * Q, 300 * BAR]) {
      expect(at(tick).playheadX).toBeCloseTo(60 + 250.8, 6);
    }
    expect(at(settles + 10 * Q).scroll).toBeCloseTo(750, 6);
    const later = at(settles + 10 * Q);
    expect(xOfTick(later, later.leftTick)).toBeCloseTo(later.musicLeft, 6);
    expect(xOfTick(later, later.rightTick)).toBeCloseTo(later.right, 6);
    expect(later.marksFrom).toBeCloseTo(later.leftTick - Q, 6);
  });

  it('puts the music on the nearest whole device pixel and windows it in its own frame', () => {
    const frame = staffFrame(notation, plain, { x: 0.3, y: 0, w: 1200, h: 190 }, 12.34 * Q)!;
    for (const ratio of [1, 1.5, 2]) {
      const offset = musicOffset(frame, ratio);
      expect(Number.isInteger(offset)).toBe(true);
      expect(Math.abs(offset / ratio - xOfTick(frame, 0))).toBeLessThanOrEqual(0.5 / ratio);
    }
    const window = musicWindow(frame, 300, 450);
    expect(xOfTick(window, 0)).toBe(0);
    expect(xOfTick(window, window.leftTick)).toBeCloseTo(300, 9);
    expect(xOfTick(window, window.rightTick)).toBeCloseTo(450, 9);
    expect(xOfTick(window, window.marksFrom)).toBeCloseTo(300 - marksReach * 10, 9);
    expect(xOfTick(window, window.marksTo)).toBeCloseTo(450 + marksReach * 10, 9);
    // Bar lines whose numbers reach in from 8 spaces left are visited; the picture's vertical place stays.
    expect([window.musicLeft, window.right]).toEqual([220, 460]);
    expect([window.tick, window.space, window.trebleTop, window.bottom]).toEqual([
      frame.tick,
      frame.space,
      frame.trebleTop,
      frame.bottom,
    ]);
  });

  it('keeps the playhead at the start before tick 0', () => {
    expect(staffFrame(notation, plain, wide, -Q)!.playheadX).toBe(82);
  });

  it('makes room for the widest key of the piece from the first frame', () => {
    expect(
      headerSpaces([
        { tick: 0, fifths: 1 },
        { tick: BAR, fifths: 4 },
        { tick: 2 * BAR, fifths: -2 },
      ]),
    ).toBeCloseTo(10.2, 9);
    const keyed = engrave([note(0, 3 * BAR)], [[0, 4, 4]], {
      keys: [
        [0, 1],
        [BAR, 4],
      ],
    });
    expect(staffFrame(keyed, plain, wide, 0)!.musicLeft).toBeCloseTo(102, 9);
  });

  it('puts the bar line before a change of three sharps to one 6.25 spaces left of the bar', () => {
    const keyed = engrave([note(0, 6 * BAR)], [[0, 4, 4]], {
      keys: [
        [0, 3],
        [4 * BAR, 1],
      ],
    });
    const frame = staffFrame(keyed, staffExtents(keyed), wide, 0)!;
    const change = keyChangeAt(keyed, 4);
    const x = barLineX(frame, keyed.bars[4]!, change);
    expect(xOfTick(frame, 4 * BAR) - x).toBeCloseTo(6.25 * frame.space, 9);
    expect(barLineX(frame, keyed.bars[1]!, undefined)).toBeCloseTo(xOfTick(frame, BAR) - 2.1 * frame.space, 9);
    expect(currentBarIndex(keyed.bars, 4 * BAR - 1)).toBe(3);
    expect(currentBarIndex(keyed.bars, 4 * BAR)).toBe(4);
    expect(currentBarIndex(keyed.bars, 99 * BAR)).toBe(0);
  });

  it('draws at tick 0 no line before the first bar: the first line drawn is the one that ends it', () => {
    const frame = staffFrame(notation, plain, wide, 0)!;
    const [from, to] = barRange(frame, notation.bars);
    const drawn: number[] = [];
    for (let i = from; i < to; i++)
      if (barLineShown(frame, barLineX(frame, notation.bars[i]!, undefined), undefined)) drawn.push(i);
    // The line of index 0 would stand in the header, before the music.
    expect(drawn[0]).toBe(1);
    expect(barLineX(frame, notation.bars[1]!, undefined)).toBeCloseTo(xOfTick(frame, BAR) - 2.1 * frame.space, 9);
  });

  it('visits only the bars near the view, however long the piece', () => {
    const counts = [0, 50 * BAR, 350 * BAR].map((tick) => {
      const frame = staffFrame(notation, plain, wide, tick)!;
      const [from, to] = barRange(frame, notation.bars);
      // Every bar whose line shows is in the range.
      notation.bars.forEach((bar, i) => {
        if (i > 0 && barLineShown(frame, barLineX(frame, bar, undefined), undefined)) {
          expect(i).toBeGreaterThanOrEqual(from);
          expect(i).toBeLessThan(to);
        }
      });
      return to - from;
    });
    expect(notation.bars).toHaveLength(400);
    for (const count of counts) expect(count).toBeLessThanOrEqual(6);
  });
});
