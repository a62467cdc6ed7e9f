// The drawing routines on a recording context: which glyphs are drawn, where, and in
// which colour and opacity.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { HandLetter } from '../../model/types';
import { drawMarks } from './mark-drawing';
import { flagGlyph, flagGlyphs, musicFont, musicGlyphs, restGlyphs } from './music-font';
import type { Notation } from './notation-model';
import { drawGrace, drawNoteGroup } from './note-drawing';
import { staffExtents } from './staff-extents';
import { staffFrame } from './staff-frame';
import { staffPalette, staffView } from './staff-view';
import type { StaffView } from './staff-view';
import { PPQ, engrave, note } from '../testing/notation-fixture';
import { RecordingCanvas, RecordingContext } from '../testing/recording-context';
import { theme } from '../theme';

const Q = PPQ;

// Glyphs are stamped from kept pictures, which here record what is drawn into them.
beforeAll(() => vi.stubGlobal('OffscreenCanvas', RecordingCanvas));
afterAll(() => vi.unstubAllGlobals());

/** Stamps land on the nearest pixel. */
const near = (got: number, want: number) => expect(Math.abs(got - want)).toBeLessThanOrEqual(0.5);

function viewAt(
  notation: Notation,
  tick: number,
  hidden: Partial<Record<HandLetter, boolean>> = {},
): { view: StaffView; drawn: RecordingContext } {
  const drawn = new RecordingContext();
  const frame = staffFrame(notation, staffExtents(notation), { x: 0, y: 0, w: 1600, h: 400 }, tick)!;
  const view = staffView(
    drawn.asContext(),
    notation,
    frame,
    { R: false, L: false, ...hidden },
    true,
    musicFont(frame.space),
  );
  return { view, drawn };
}

/** Draws a hand's segments a beam group at a time. */
function drawHand(view: StaffView, hand: HandLetter = 'R'): void {
  const segments = view.notation.segments[hand];
  for (let i = 0; i < segments.length;) {
    let end = i + 1;
    const beam = segments[i]!.beam;
    if (beam !== undefined) while (segments[end]?.beam === beam) end++;
    drawNoteGroup(view, segments.slice(i, end));
    i = end;
  }
}

const flags = new Set([...Object.values(flagGlyphs.up), ...Object.values(flagGlyphs.down)]);

describe('drawNoteGroup', () => {
  it('gives a lone eighth a flag and beamed eighths none', () => {
    const lone = viewAt(engrave([note(0, Q / 2), note(Q, Q)]), 0);
    drawHand(lone.view);
    expect(lone.drawn.texts.filter((t) => flags.has(t.text)).map((t) => t.text)).toEqual([flagGlyphs.down[0.5]]);

    const pair = viewAt(engrave([note(0, Q / 2), note(Q / 2, Q / 2)]), 0);
    drawHand(pair.view);
    expect(pair.drawn.texts.filter((t) => flags.has(t.text))).toEqual([]);
    // One primary beam across both stems.
    const beams = pair.drawn.rects.filter((r) => Math.abs(r.h - 0.5 * pair.view.space) < 1e-9);
    expect(beams).toHaveLength(1);
  });

  it('colours a sounding note by its finger, one without a finger (or finger 0) by the hand, and a passed one in faded ink', () => {
    const notation = engrave([
      note(0, Q, [72], { finger: 3 }),
      note(Q, Q, [74], { finger: null }),
      note(2 * Q, Q, [76], { finger: 0 }),
      note(3 * Q, Q, [77], { finger: 7 }),
    ]);
    const heads = (tick: number) => {
      const { view, drawn } = viewAt(notation, tick);
      drawHand(view);
      return drawn.texts.filter((t) => t.text === musicGlyphs.black).map((t) => [t.fill, t.alpha]);
    };
    expect(heads(0)).toEqual([
      [theme.fingers[2], 1],
      [staffPalette.ink, 1],
      [staffPalette.ink, 1],
      [staffPalette.ink, 1],
    ]);
    expect(heads(Q + 10)[1]).toEqual([theme.hand, 1]);
    expect(heads(2 * Q)[2]).toEqual([theme.hand, 1]);
    expect(heads(3 * Q)[3]).toEqual([theme.fingers[1], 1]);
    expect(heads(3 * Q)[0]).toEqual([staffPalette.ink, 0.45]);
  });

  it('draws a whole-bar rest hanging from the line above the middle, centred in its bar', () => {
    const notation = engrave([note(4 * Q, Q)]);
    const { view, drawn } = viewAt(notation, 0);
    drawHand(view);
    const rest = drawn.texts.find((t) => t.text === restGlyphs[4])!;
    near(rest.x, (view.x(0) + view.x(4 * Q)) / 2 - 0.65 * view.space);
    near(rest.y, view.y('R', 36));
  });

  it('puts the dot of a dotted note on a line in the space above', () => {
    // A dotted quarter on E4, the bottom line.
    const { view, drawn } = viewAt(engrave([note(0, 1.5 * Q, [64])]), 0);
    drawHand(view);
    const dot = drawn.texts.find((t) => t.text === musicGlyphs.dot)!;
    near(dot.y, view.y('R', 31));
    near(dot.x, view.x(0) - 0.65 * view.space + (1.3 + 0.3) * view.space);
  });
});

describe('flags', () => {
  it('falls back to the thirty-second flag in the stem direction', () => {
    expect(flagGlyph(0.0625, true)).toBe(flagGlyphs.up[0.125]);
    expect(flagGlyph(0.0625, false)).toBe(flagGlyphs.down[0.125]);
  });
});

describe('drawGrace', () => {
  it('draws a small head, its sharp and a slashed stem before the tick', () => {
    const notation = engrave([note(Q, 40, [66]), note(Q, Q, [67])], [[0, 4, 4]], { keys: [[0, 0]] });
    const { view, drawn } = viewAt(notation, 0);
    drawGrace(view, notation.graces.R[0]!);
    const small = musicFont(0.62 * view.space);
    const p = 1.3 * 0.62 * view.space;
    const x = view.x(Q) - 1.4 * view.space - p;
    expect(drawn.texts.map((t) => [t.text, t.font])).toEqual([
      [musicGlyphs.black, small],
      [musicGlyphs.sharp, small],
      [flagGlyphs.up[0.5], small],
    ]);
    near(drawn.texts[0]!.x, x);
    near(drawn.texts[1]!.x, x - 0.9 * view.space);
    expect(drawn.paths.filter((path) => path.kind === 'stroke')).toHaveLength(1);
  });
});

describe('the marks pass', () => {
  const notation = engrave(
    [note(0, 4 * Q, [72], { id: 'a' }), note(4 * Q, 4 * Q, [74], { id: 'b' }), note(0, 8 * Q, [48], { hand: 'L' })],
    [[0, 4, 4]],
    {
      extras: {
        slurs: [{ from: 'a', to: 'b' }],
        labels: [
          { tick: 0, hand: 'R', text: 'R label' },
          { tick: 0, hand: 'L', text: 'L label' },
        ],
        hints: [{ hand: 'R', tick: 0, pitch: 79 }],
        bellows: [{ tick: 0, dir: 'push' }],
        dynamics: [
          { tick: 0, mark: 'mxf' },
          { tick: Q, mark: 'dim', end: 2 * Q },
        ],
        registers: [
          { hand: 'R', tick: 0, low: true, middle: 1, high: false },
          { hand: 'L', tick: 0, low: false, middle: 1, high: false },
        ],
      },
    },
  );

  it("draws every kind of mark in view, and leaves out a hidden hand's slurs, hints, registers and labels", () => {
    const shown = viewAt(notation, 0);
    drawMarks(shown.view);
    const texts = shown.drawn.texts.map((t) => t.text);
    expect(texts).toEqual(expect.arrayContaining(['R label', 'L label', musicGlyphs.parenLeft, '\uE521\uE522']));
    const hidden = viewAt(notation, 0, { R: true });
    drawMarks(hidden.view);
    expect(hidden.drawn.texts.map((t) => t.text)).toEqual(['L label', '\uE521\uE522']);
    // Slur fill, register circles and dots; the hairpin and bellows strokes stay for both.
    const strokes = (d: RecordingContext) => d.paths.filter((p) => p.kind === 'stroke').length;
    expect(strokes(shown.drawn) - strokes(hidden.drawn)).toBe(1);
  });

  it('lifts the right-hand label above the bellows mark at its tick', () => {
    const { view, drawn } = viewAt(notation, 0);
    drawMarks(view);
    const label = drawn.texts.find((t) => t.text === 'R label')!;
    expect(label.y).toBeLessThanOrEqual(view.bottom.R - 7.2 * view.space + 1e-9);
  });

  it('fades a hairpin once the position has passed its end, never a bellows mark', () => {
    const { view, drawn } = viewAt(notation, 3 * Q);
    drawMarks(view);
    const strokes = drawn.paths.filter((p) => p.kind === 'stroke');
    expect(strokes.map((s) => s.alpha)).toEqual([1, 1, 1, 0.45]);
  });
});
