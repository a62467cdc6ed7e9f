import { describe, expect, it } from 'vitest';
import { musicIndex, reach } from './music-reach';
import type { Notation } from './notation-model';
import { musicWindow, staffFrame } from './staff-frame';
import { changedSpans, liveSpan, type Span } from './staff-live';
import { segmentRange } from './staff-music';
import { PPQ, engrave, note } from '../testing/notation-fixture';

const Q = PPQ;
// 19 spaces in 190 pixels: a space of 10 pixels, a quarter note 75 pixels, tick 0 at x = 0.
const plain = { above: 4, gap: 4, below: 3, dynamics: 2.6 };
const wide = { x: 0, y: 0, w: 1200, h: 190 };
const space = 10;
const x = (tick: number): number => (tick / Q) * 75;
const none = { labelHalf: 0, dynamic: 0 };
const shown = { R: false, L: false };

function span(notation: Notation, tick: number, hidden = shown, text = none): { from: number; to: number } {
  const frame = staffFrame(notation, plain, wide, tick)!;
  return liveSpan(notation, musicWindow(frame, 0, 1200), hidden, text);
}

/** A lone quarter's heads and ledger lines reach 1.35 spaces left of its tick. */
const quarterLead = 0.65 + reach.ledger;

describe('where the music looks as the position makes it', () => {
  const quarters = engrave([0, 1, 2, 3, 4, 5].map((n) => note(n * Q, Q)));

  it('runs from the sounding note to the end of the one before, or of its own lit head', () => {
    const got = span(quarters, 1.5 * Q);
    expect(got.from).toBeCloseTo(x(Q) - quarterLead * space, 9);
    // The note before is faded, the sounding one lit, each up to its tail (50 pixels).
    expect(got.to).toBeCloseTo(x(Q) + reach.tail * space, 9);
  });

  it('holds nothing played before the music starts and nothing unplayed after it ends', () => {
    expect(span(quarters, -Q).to).toBe(-Infinity);
    expect(span(quarters, -Q).from).toBeCloseTo(-quarterLead * space, 9);
    expect(span(quarters, 99 * Q).from).toBe(Infinity);
    // The last bar is closed with a half rest.
    expect(span(quarters, 99 * Q).to).toBeCloseTo(x(6 * Q) + reach.tail * space, 9);
  });

  it('keeps a beam group live from its first note until its last has ended', () => {
    const sixteenths = engrave([0, 1, 2, 3, 4, 5, 6, 7].map((n) => note((n * Q) / 4, Q / 4)));
    const [a, b, c, d] = sixteenths.segments.R;
    expect(a!.beam).toBeDefined();
    expect(new Set([a!.beam, b!.beam, c!.beam, d!.beam]).size).toBe(1);
    expect(span(sixteenths, 0.6 * Q).from).toBeCloseTo(x(0) - quarterLead * space, 9);
    expect(span(sixteenths, 1.1 * Q).from).toBeCloseTo(x(Q) - quarterLead * space, 9);
  });

  it('reaches to the tied-on head of a sounding note across the bar line', () => {
    const tied = engrave([note(0, 3 * Q), note(3 * Q, 2 * Q, [74]), note(5 * Q, 3 * Q)]);
    expect(tied.segments.R.map((s) => s.tick).slice(0, 4)).toEqual([0, 3 * Q, 4 * Q, 5 * Q]);
    // The tied-on quarter at 4Q lights with its event.
    expect(span(tied, 3.5 * Q).to).toBeCloseTo(x(4 * Q) + reach.tail * space, 9);
    // Once the note has ended, both its heads are faded and unlit as they will stay.
    expect(span(tied, 5.5 * Q).from).toBeCloseTo(x(5 * Q) - quarterLead * space, 9);
  });

  it('leaves the hidden hands out', () => {
    const got = span(quarters, 1.5 * Q, { R: true, L: false });
    expect(got).toEqual({ from: Infinity, to: -Infinity });
  });

  it('fades grace notes, hints and labels a quarter after their tick, the labels as wide as the widest', () => {
    const marked = engrave([note(0, Q), note(2 * Q, Q / 20, [74]), note(2 * Q, Q / 2)], [[0, 4, 4]], {
      extras: { labels: [{ tick: 2 * Q, hand: 'R', text: 'dolce' }], hints: [{ tick: 2 * Q, hand: 'R', pitch: 76 }] },
    });
    expect(marked.graces.R).toHaveLength(1);
    const text = { labelHalf: 100, dynamic: 0 };
    const { heads } = musicIndex(marked);
    // Before: the hint and the label (200 pixels wide, centred 6 right of the tick) are unplayed.
    const waiting = span(marked, 2.6 * Q, shown, text);
    expect(waiting.from).toBeCloseTo(Math.min(x(2 * Q) - (heads + reach.hintLeft) * space, x(2 * Q) + 6 - 100 - 5), 9);
    // After: all three are faded, the label as far as its right edge.
    const faded = span(marked, 3.1 * Q, shown, text);
    expect(faded.to).toBeCloseTo(x(2 * Q) + 6 + 100 + 5, 9);
  });

  it('keeps an open slur live back to its start', () => {
    const slurred = engrave([note(0, Q), note(Q, Q, [74]), note(2 * Q, Q, [76]), note(3 * Q, Q)], [[0, 4, 4]], {
      extras: { slurs: [{ from: 'R0:72', to: 'R1920:76' }] },
    });
    expect(slurred.slurs).toHaveLength(1);
    expect(span(slurred, 1.5 * Q).from).toBeCloseTo(x(0) - reach.span * space, 9);
    expect(span(slurred, 3.5 * Q).from).toBeCloseTo(x(3 * Q) - quarterLead * space, 9);
  });
});

function changed(notation: Notation, a: number, b: number, hidden = shown, text = none): Span[] {
  const frame = staffFrame(notation, plain, wide, a)!;
  return changedSpans(notation, musicWindow(frame, 0, 1200), hidden, text, a, b);
}

/** The spans sorted and rounded to a hundredth of a pixel, to compare with numbers. */
const rounded = (spans: Span[]): Array<[number, number]> =>
  spans
    .map((s): [number, number] => [Math.round(s.from * 100) / 100, Math.round(s.to * 100) / 100])
    .sort((p, q) => p[0] - q[0] || p[1] - q[1]);

describe('where the music looks different at two positions', () => {
  const quarters = engrave([0, 1, 2, 3, 4, 5].map((n) => note(n * Q, Q)));
  const lead = quarterLead * space;
  const tail = reach.tail * space;

  it('is nowhere between two changes, nor for one position twice', () => {
    expect(changed(quarters, 0.2 * Q, 0.8 * Q)).toEqual([]);
    expect(changed(quarters, Q, Q)).toEqual([]);
  });

  it('covers the note that ends and the one that starts, and nothing further, whichever way the position moves', () => {
    // At Q the first note ends (segment faded, head put out) and the second lights.
    const forward = rounded(changed(quarters, 0.9 * Q, 1.1 * Q));
    expect(forward).toEqual(
      rounded([
        { from: x(0) - lead, to: x(0) + tail },
        { from: x(0) - lead, to: x(0) + tail },
        { from: x(Q) - lead, to: x(Q) + tail },
      ]),
    );
    expect(rounded(changed(quarters, 1.1 * Q, 0.9 * Q))).toEqual(forward);
    // A change exactly at either end counts: the look at Q differs from the look just before.
    expect(rounded(changed(quarters, 0.5 * Q, Q))).toEqual(forward);
    // Two beats at once: three notes are touched, the fourth not.
    const jump = changed(quarters, 0.9 * Q, 2.1 * Q);
    expect(Math.max(...jump.map((s) => s.to))).toBeCloseTo(x(2 * Q) + tail, 9);
    expect(Math.min(...jump.map((s) => s.from))).toBeCloseTo(x(0) - lead, 9);
  });

  it('covers a whole beam group when its last note ends, and only that note before', () => {
    const sixteenths = engrave([0, 1, 2, 3, 4, 5, 6, 7].map((n) => note((n * Q) / 4, Q / 4)));
    const group = { from: x(0) - lead, to: x((3 * Q) / 4) + tail };
    const atEnd = changed(sixteenths, 0.95 * Q, 0.99 * Q + Q / 100);
    expect(atEnd.some((s) => s.from <= group.from + 1e-9 && s.to >= group.to - 1e-9)).toBe(true);
    // The second note ends inside the group as the third starts: the beam keeps its look.
    const inside = changed(sixteenths, 0.45 * Q, 0.55 * Q);
    expect(Math.min(...inside.map((s) => s.from))).toBeCloseTo(x(Q / 4) - lead, 9);
    expect(Math.max(...inside.map((s) => s.to))).toBeCloseTo(x(Q / 2) + tail, 9);
  });

  it('leaves the hidden hands out', () => {
    expect(changed(quarters, 0.9 * Q, 1.1 * Q, { R: true, L: false })).toEqual([]);
  });

  it('covers a grace note, hint and label a quarter after their tick, the label as wide as the widest', () => {
    const marked = engrave([note(0, Q), note(2 * Q, Q / 20, [74]), note(2 * Q, Q / 2)], [[0, 4, 4]], {
      extras: { labels: [{ tick: 2 * Q, hand: 'R', text: 'dolce' }], hints: [{ tick: 2 * Q, hand: 'R', pitch: 76 }] },
    });
    const text = { labelHalf: 100, dynamic: 0 };
    const { heads } = musicIndex(marked);
    const got = changed(marked, 2.9 * Q, 3.1 * Q, shown, text);
    const covers = (from: number, to: number): boolean => got.some((s) => s.from <= from + 1e-9 && s.to >= to - 1e-9);
    expect(covers(x(2 * Q) - reach.graceLeft * space, x(2 * Q) + reach.graceRight * space)).toBe(true);
    expect(covers(x(2 * Q) - (heads + reach.hintLeft) * space, x(2 * Q) + reach.hintRight * space)).toBe(true);
    expect(covers(x(2 * Q) + 6 - 100 - 5, x(2 * Q) + 6 + 100 + 5)).toBe(true);
    // Nothing changes between the end of the last note and the quarter after the tick.
    expect(changed(marked, 2.6 * Q, 2.9 * Q, shown, text)).toEqual([]);
  });

  it('covers a slur from its start when it ends', () => {
    const slurred = engrave([note(0, Q), note(Q, Q, [74]), note(2 * Q, Q, [76]), note(3 * Q, Q)], [[0, 4, 4]], {
      extras: { slurs: [{ from: 'R0:72', to: 'R1920:76' }] },
    });
    const end = slurred.slurs[0]!.to;
    const got = changed(slurred, end - 1, end + 1);
    expect(
      got.some((s) => s.from <= x(0) - reach.span * space + 1e-9 && s.to >= x(end) + reach.span * space - 1e-9),
    ).toBe(true);
  });
});

describe('which segments a stretch of the music visits', () => {
  it('takes a note whose accidental reaches back into the stretch, and not a plain one as far away', () => {
    const sharp = engrave([note(0, Q), note(Q, Q, [73]), note(2 * Q, 2 * Q)]);
    const plainNotes = engrave([note(0, Q), note(Q, Q, [74]), note(2 * Q, 2 * Q)]);
    // The right edge 1.6 spaces left of the second note: a sharp reaches 0.65 + 0.25 + 0.976 spaces.
    const edge = Q - (1.6 * Q) / 7.5;
    const range = (n: Notation) => segmentRange({ notation: n, leftTick: 0, rightTick: edge }, 'R');
    expect(range(sharp)).toEqual([0, 2]);
    expect(range(plainNotes)).toEqual([0, 1]);
  });

  it('takes a long note from before the stretch whose tie reaches into it', () => {
    const long = engrave([note(0, 3 * Q), note(3 * Q, 2 * Q, [74]), note(5 * Q, 3 * Q)]);
    expect(segmentRange({ notation: long, leftTick: 4.5 * Q, rightTick: 4.6 * Q }, 'R')).toEqual([2, 3]);
    expect(segmentRange({ notation: long, leftTick: 2.5 * Q, rightTick: 2.6 * Q }, 'R')).toEqual([0, 1]);
  });
});
