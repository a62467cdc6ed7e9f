import { describe, expect, it } from 'vitest';
import type { ScoreLabel } from '../../model/documents';
import { randomPiece } from '../../model/testing/pieces';
import { layoutNotation } from './notation-layout';
import { labelsOf } from './score-marks';
import { staffExtents } from './staff-extents';
import { staffFrame, tickRange } from './staff-frame';

const label = (tick: number, hand: 'R' | 'L', text: string): ScoreLabel => ({ tick, hand, text });

describe('the labels the staff sets', () => {
  it.each([
    ['different ticks', [label(0, 'R', 'a'), label(10, 'R', 'b')], ['a', 'b']],
    ['one tick, both hands', [label(0, 'R', 'a'), label(0, 'L', 'b')], ['a', 'b']],
    [
      'one tick and hand: the last',
      [label(0, 'R', 'a'), label(5, 'L', 'x'), label(0, 'R', 'b'), label(0, 'R', 'c')],
      ['x', 'c'],
    ],
    ['a tick that is no number', [label(Number.NaN, 'R', 'a'), label(0, 'R', 'b')], ['b']],
    [
      'texts of any length: cut as shown texts are',
      [label(0, 'R', 'x'.repeat(160)), label(0, 'L', '\u202e' + 'a\u0301'.repeat(10_000))],
      ['x'.repeat(160), '\u202e' + 'a\u0301'.repeat(79) + '…'],
    ],
  ])('keeps, of %s, %j', (_name, labels, kept) => {
    expect(
      labelsOf({ ppq: 960, tempo: [], timeSignatures: [], events: [], labels } as never).map((l) => l.text),
    ).toEqual(kept);
  });
});

describe('a piece of 20,000 labels', () => {
  // 10,000 labels spread one to an event over the piece, and 10,000 piled on 25 ticks of each hand.
  const piece = randomPiece(20260, { pressesPerHand: 5_000, instrument: 'button-accordion-b' });
  const events = piece.score.events;
  const spread = events.slice(0, 10_000).map((e, i) => label(e.tick, i % 2 === 0 ? 'R' : 'L', `spread ${i}`));
  const piled = Array.from({ length: 10_000 }, (_, i) =>
    label(events[(i % 25) * 40]!.tick + 1, i % 2 === 0 ? 'R' : 'L', `piled ${i}`),
  );
  piece.score.labels = [...spread, ...piled];
  const notation = layoutNotation(piece);
  const band = { x: 0, y: 0, w: 1920, h: 210 };

  it('sets each pile as one label per hand', () => {
    const ticks = new Set(spread.map((l) => `${l.hand}|${l.tick}`));
    const piles = new Set(piled.map((l) => `${l.hand}|${l.tick}`));
    expect(piles.size).toBeLessThanOrEqual(50);
    expect(notation.labels.length).toBe(ticks.size + piles.size);
  });

  it.each([0.02, 0.3, 0.6, 0.95])('touches only the labels in view, at %s of the piece', (share) => {
    const end = events[events.length - 1]!.tick;
    const frame = staffFrame(notation, staffExtents(notation), band, share * end)!;
    const [from, to] = tickRange(notation.labels, frame.marksFrom, frame.marksTo);
    const inView = notation.labels.filter((l) => l.tick >= frame.marksFrom && l.tick <= frame.marksTo).length;
    expect(to - from).toBe(inView);
    // 1,920 pixels show about 25 quarter notes of this dense piece: a hundred-odd of the 20,000.
    expect(to - from).toBeLessThan(200);
    expect(to - from).toBeGreaterThan(0);
  });
});
