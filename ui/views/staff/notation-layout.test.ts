import { describe, expect, it } from 'vitest';
import type { Piece } from '../../model/documents';
import { keyChangeAt } from './key-change';
import { barAt, barSpans, MAX_BARS } from './notation-bars';
import { layoutNotation } from './notation-layout';
import type { Notation } from './notation-model';
import { splitDuration } from './note-values';
import { spellInKey } from './spelling';
import { staffExtents } from './staff-extents';
import { pieceOf, press } from '../../model/testing/pieces';
import { PPQ, engrave, note, rightButton, stradellaButton, written } from '../testing/notation-fixture';

const Q = PPQ;
const BAR = 4 * Q;

const accidentals = (notation: Notation, hand: 'R' | 'L' = 'R') =>
  notation.segments[hand].filter((s) => !s.rest).map((s) => s.heads.map((h) => h.accidental ?? null));

describe('the layout on the cases that decide how a staff reads', () => {
  it('lays out a score without events as one bar in C with no segments and the least room', () => {
    const notation = engrave([]);
    expect(notation.bars).toEqual([{ tick: 0, end: BAR, num: 4, den: 4 }]);
    expect(notation.segments).toEqual({ R: [], L: [] });
    expect(notation.fifths).toBe(0);
    expect(notation.keys).toEqual([{ tick: 0, fifths: 0 }]);
    expect(notation.maxLen).toBe(1);
    expect(staffExtents(engrave([]))).toEqual({ above: 4, gap: 4, below: 3, dynamics: 2.6 });
  });

  it('gives a hand without notes no segments, not even whole-bar rests', () => {
    const notation = engrave([note(0, 8 * Q)]);
    expect(written(notation)).toBe('w~ w');
    expect(notation.segments.L).toEqual([]);
  });

  it.each([
    ['a whole bar in 4/4 is one whole note', [[0, 4, 4]], 0, BAR, 'w'],
    ['a half note on beat 2 of 4/4 is two tied quarters', [[0, 4, 4]], Q, 2 * Q, 'rq q~ q rq'],
    ['a half note on beat 2 of 3/4 stays a half', [[0, 3, 4]], Q, 2 * Q, 'rq h'],
    ['a dotted quarter on beat 2 of 4/4 is a quarter tied to an eighth', [[0, 4, 4]], Q, 1.5 * Q, 'rq q~ e re rq'],
    ['a dotted quarter on beat 1 stays dotted', [[0, 4, 4]], 0, 1.5 * Q, 'q. re rh'],
    [
      'a quarter half-way through beat 2 is a dotted eighth tied to a sixteenth',
      [[0, 4, 4]],
      1.5 * Q,
      Q,
      'rq re e.~ s re rq',
    ],
    ['two and a half quarters from beat 1 are a half tied to an eighth', [[0, 4, 4]], 0, 2.5 * Q, 'h~ e re rq'],
    ['a full 3/4 bar is a dotted half', [[0, 3, 4]], 0, 3 * Q, 'h.'],
    ['a full 6/8 bar is a dotted half', [[0, 6, 8]], 0, 3 * Q, 'h.'],
    ['a rest of one and a half quarters is a quarter and an eighth rest', [[0, 4, 4]], 1.5 * Q, 2.5 * Q, 'rq re q.~ q'],
  ] as const)('%s', (_, signatures, tick, dur, text) => {
    expect(
      written(
        engrave(
          [note(tick, dur)],
          signatures.map((s) => [...s]),
        ),
      ),
    ).toBe(text);
  });

  it('rests a whole empty bar as one whole-bar rest in any metre, and the short bar before a change too', () => {
    for (const [num, den] of [
      [4, 4],
      [3, 4],
      [6, 8],
      [5, 8],
      [2, 2],
    ]) {
      const length = (4 * Q * num!) / den!;
      const notation = engrave([note(length, Q)], [[0, num!, den!]]);
      expect(notation.segments.R[0]).toMatchObject({
        tick: 0,
        len: length,
        value: 4,
        dots: 0,
        rest: true,
        wholeBar: true,
      });
    }
    // 4/4 until 2.5 beats in, then 3/4: the first bar is short.
    const short = engrave(
      [note(2.5 * Q, 3 * Q)],
      [
        [0, 4, 4],
        [2.5 * Q, 3, 4],
      ],
    );
    expect(short.bars[0]).toEqual({ tick: 0, end: 2.5 * Q, num: 4, den: 4 });
    expect(short.segments.R[0]).toMatchObject({ tick: 0, len: 2.5 * Q, value: 4, rest: true, wholeBar: true });
    expect(written(short)).toBe('R h.');
  });

  it('makes an event shorter than ppq / 12 a grace note, never a segment', () => {
    const notation = engrave([note(0, 79, [74]), note(0, Q)]);
    expect(notation.graces.R).toHaveLength(1);
    expect(notation.graces.R[0]).toMatchObject({ tick: 0, heads: [{ pitch: 74, step: 36, tieToNext: false }] });
    expect(written(notation)).toBe('q rq rh');
    expect(notation.events).toHaveLength(2);
    // 80 ticks is no longer a grace note.
    expect(engrave([note(0, 80, [74])]).graces.R).toEqual([]);
  });

  it('merges two events whose ticks snap to one grid tick into one chord; a shared pitch keeps the first event', () => {
    const notation = engrave([note(0, Q, [72, 76], { id: 'a' }), note(50, Q, [76, 79], { id: 'b' })]);
    const chord = notation.segments.R[0]!;
    expect(chord.heads.map((h) => [h.pitch, notation.events[h.event]!.id])).toEqual([
      [72, 'a'],
      [76, 'a'],
      [79, 'b'],
    ]);
  });

  it('closes a rest shorter than a sixteenth by lengthening the note before it', () => {
    expect(written(engrave([note(0, Q - 200), note(Q, Q)]))).toBe('q q rh');
  });

  it('splits a note across a bar line into tied pieces with articulations on the first only', () => {
    const notation = engrave([note(3 * Q, 2 * Q, [72], { articulations: ['accent', 'staccato', 'accent'] })]);
    expect(written(notation)).toBe('rh rq q~ q rq rh');
    const [first, second] = notation.segments.R.filter((s) => !s.rest);
    expect(first!.articulations).toEqual(['accent', 'staccato']);
    expect(second!.articulations).toBeUndefined();
    expect(second!.heads[0]!.tieToNext).toBe(false);
  });

  it.each([
    ['6/8 in threes', [0, 6, 8], [0, 1, 2, 3, 4, 5], [1, 1, 1, 2, 2, 2]],
    ['4/4 in pairs', [0, 4, 4], [0, 1, 2, 3, 4, 5, 6, 7], [1, 1, 2, 2, 3, 3, 4, 4]],
    ['5/8 not at all', [0, 5, 8], [0, 1, 2, 3, 4], [null, null, null, null, null]],
    ['6/8 broken by a rest', [0, 6, 8], [0, 2, 3, 4, 5], [null, null, null, 1, 1, 1]],
  ] as const)('beams eighths in %s', (_, signature, eighths, beams) => {
    const notation = engrave(
      eighths.map((i) => note(i * 0.5 * Q, 0.5 * Q)),
      [[...signature]],
    );
    const firstBar = notation.segments.R.filter((s) => s.tick < notation.bars[0]!.end);
    expect(firstBar.map((s) => s.beam ?? null)).toEqual(beams);
  });

  it('gives a chord whose middle lies exactly on the middle line a down stem', () => {
    // E4 (step 30) and F5 (step 38) around B4 (34); one step lower the stem goes up.
    expect(engrave([note(0, Q, [64, 77])]).segments.R[0]!.stemUp).toBe(false);
    expect(engrave([note(0, Q, [62, 77])]).segments.R[0]!.stemUp).toBe(true);
    expect(engrave([note(0, Q, [62], { hand: 'L' })]).segments.L[0]!.stemUp).toBe(false);
  });

  it('shows a sharp, nothing and a natural for F♯4 F♯4 F4 in C, and F♯5 its own sharp', () => {
    const notation = engrave(
      [note(0, Q, [66]), note(Q, Q, [66]), note(2 * Q, Q, [65]), note(3 * Q, Q, [78])],
      [[0, 4, 4]],
      {
        keys: [[0, 0]],
      },
    );
    expect(accidentals(notation)).toEqual([[1], [null], [0], [1]]);
  });

  it('shows no sharp on an F♯4 tied into a bar, nor on a later F♯4 in that bar', () => {
    const notation = engrave([note(3 * Q, 2 * Q, [66]), note(5 * Q, Q, [66])], [[0, 4, 4]], { keys: [[0, 0]] });
    expect(accidentals(notation)).toEqual([[1], [null], [null]]);
  });

  it('ties every piece of a chord held over bars on but the last, respelling it where the key changes', () => {
    // C5 and F♯4 (written high first) held 3½ bars, G♭ major from bar 3, then C5 again in bar 4.
    const notation = engrave([note(0, 3.5 * BAR, [72, 66]), note(3.5 * BAR, 0.5 * BAR, [72])], [[0, 4, 4]], {
      keys: [
        [0, 0],
        [2 * BAR, -6],
      ],
    });
    expect(written(notation)).toBe('w~ w~ w~ h h');
    const heads = notation.segments.R.map((s) => s.heads.map((h) => [h.pitch, h.step, h.alter, h.tieToNext]));
    expect(heads).toEqual([
      [
        [66, 31, 1, true],
        [72, 35, 0, true],
      ],
      [
        [66, 31, 1, true],
        [72, 35, 0, true],
      ],
      [
        [66, 32, -1, true],
        [72, 35, 0, true],
      ],
      [
        [66, 32, -1, false],
        [72, 35, 0, false],
      ],
      [[72, 35, 0, false]],
    ]);
    // The held C5 has shown its natural in bar 4, so the next C5 there needs none.
    expect(accidentals(notation)).toEqual([[1, null], [null, null], [null, null], [null, null], [null]]);
  });

  it('shows a grace note its accidental against the key whatever the bar showed', () => {
    const notation = engrave(
      [note(0, Q, [66]), note(Q, 40, [66]), note(Q, Q, [67]), note(2 * Q, 40, [65]), note(2 * Q, Q, [65])],
      [[0, 4, 4]],
      {
        keys: [[0, 0]],
      },
    );
    expect(notation.graces.R.map((g) => g.heads.map((h) => h.accidental ?? null))).toEqual([[1], [null]]);
    expect(accidentals(notation)).toEqual([[1], [null], [0]]);
  });

  it.each([
    ['three sharps to one', 3, 1, { kept: 1, naturals: 2, signs: 3, time: false, width: 4.15 }],
    ['two flats to C', -2, 0, { kept: 0, naturals: 2, signs: 2 }],
    ['two sharps to three flats', 2, -3, { kept: 0, naturals: 2, signs: 5 }],
    ['one flat to three flats', -1, -3, { kept: 1, naturals: 0, signs: 3 }],
  ])('changes key from %s', (_, from, to, change) => {
    const notation = engrave([note(0, 8 * Q)], [[0, 4, 4]], {
      keys: [
        [0, from],
        [BAR, to],
      ],
    });
    expect(keyChangeAt(notation, 1)).toMatchObject({ from, to, ...change });
  });

  it('marks a metre change at a bar line, and nothing where neither key nor metre changes', () => {
    const notation = engrave(
      [note(0, 10 * Q)],
      [
        [0, 4, 4],
        [BAR, 3, 4],
      ],
      { keys: [[0, 2]] },
    );
    expect(keyChangeAt(notation, 0)).toBeUndefined();
    expect(keyChangeAt(notation, 1)).toEqual({ from: 2, to: 2, kept: 2, naturals: 0, signs: 0, time: true, width: 3 });
    expect(keyChangeAt(notation, 2)).toBeUndefined();
    expect(keyChangeAt(notation, 99)).toBeUndefined();
  });

  it('labels a bar of four major chords once in mode "single", unless major is already in force', () => {
    const chords = (labels: Piece['score']['labels']) =>
      pieceOf({
        events: [0, 1, 2, 3].map((beat) => press(stradellaButton('major', 0), beat * Q, { dur: Q })),
        ...(labels === undefined ? {} : { labels }),
      });
    const plain = layoutNotation(chords(undefined), 'single');
    expect(plain.labels).toEqual([{ tick: 0, hand: 'L', text: 'M' }]);
    expect(plain.segments.L.filter((s) => !s.rest).map((s) => s.heads.map((h) => h.pitch))).toEqual([
      [60],
      [60],
      [60],
      [60],
    ]);
    const labelled = layoutNotation(chords([{ tick: 2 * Q, hand: 'L', text: ' maj. ' }]), 'single');
    expect(labelled.labels).toEqual([{ tick: 2 * Q, hand: 'L', text: ' maj. ' }]);
    const minor = layoutNotation(chords([{ tick: Q, hand: 'L', text: 'm' }]), 'single');
    expect(minor.labels).toEqual([
      { tick: 0, hand: 'L', text: 'M' },
      { tick: Q, hand: 'L', text: 'm' },
      { tick: Q, hand: 'L', text: 'M' },
    ]);
  });

  it('writes every chord tone between G3 and F♯4 in mode "full", also over written pitches', () => {
    const piece = pieceOf({ events: [press(stradellaButton('seventh', 2), 0, { dur: Q, written: [50] })] });
    const heads = (mode?: 'full' | 'single') => layoutNotation(piece, mode).segments.L[0]!.heads.map((h) => h.pitch);
    // The seventh button sounds root, third and seventh.
    expect(heads('full')).toEqual([60, 62, 66]);
    expect(heads()).toEqual([50]);
    expect(heads('single')).toEqual([50]);
  });
});

describe('splitDuration', () => {
  it('lets a half note start on any beat when it closes the bar, and takes a thirty-second when nothing fits', () => {
    expect(splitDuration(2 * Q, 4 * Q, 0, 4 * Q, Q, false)).toEqual([{ tick: 2 * Q, len: 2 * Q, value: 2, dots: 0 }]);
    expect(splitDuration(Q, 3 * Q, 0, 4 * Q, Q, false).map((p) => p.value)).toEqual([1, 1]);
    expect(splitDuration(Q / 16, Q / 8, 0, 4 * Q, Q, false)).toEqual([{ tick: 60, len: 60, value: 0.125, dots: 0 }]);
    expect(splitDuration(0, 59, 0, 4 * Q, Q, false)).toEqual([]);
  });
});

describe('the layout stays finite on scores that validation lets through', () => {
  it('ends when rounding moves the last note past the last raw bar (ppq 960, 4/4, 7080–7679)', () => {
    const notation = engrave([note(7080, 599)]);
    expect(notation.bars[notation.bars.length - 1]!.end).toBeGreaterThanOrEqual(7800);
    const last = notation.segments.R.filter((s) => !s.rest).at(-1)!;
    expect(last.tick + last.len).toBe(7800);
  });

  it('sorts time signatures out of order stably, the later of two on one tick governing', () => {
    const bars = barSpans(
      [
        { tick: BAR, num: 3, den: 4 },
        { tick: 0, num: 4, den: 4 },
        { tick: BAR, num: 2, den: 4 },
      ],
      Q,
      BAR + 4 * Q,
    );
    expect(bars.map((b) => [b.tick, b.num])).toEqual([
      [0, 4],
      [BAR, 2],
      [BAR + 2 * Q, 2],
    ]);
    expect(barAt(bars, -5)).toBe(bars[0]);
    expect(barAt(bars, BAR + 2 * Q)).toBe(bars[2]);
  });

  it('caps absurdly short bars and skips signatures without a bar length', () => {
    const tiny = barSpans([{ tick: 0, num: 4, den: 1e9 }], Q, 1e6);
    expect(tiny).toHaveLength(MAX_BARS);
    const started = performance.now();
    const notation = engrave([note(0, 2 * Q), note(3 * Q, Q)], [[0, 4, 1e9]]);
    expect(performance.now() - started).toBeLessThan(5000);
    expect(notation.bars).toHaveLength(MAX_BARS);
    const skipped = barSpans(
      [
        { tick: 0, num: 3, den: 4 },
        { tick: 3 * Q, num: 0, den: 4 },
        { tick: 6 * Q, num: 2, den: Number.NaN },
      ],
      Q,
      9 * Q,
    );
    expect(skipped.every((b) => b.num === 3)).toBe(true);
    expect(skipped).toHaveLength(3);
  });

  it('drops values that validation lets through instead of failing or widening the header with NaN', () => {
    const piece = pieceOf({
      events: [
        press(rightButton(72), 0, { dur: Q, written: [Number.POSITIVE_INFINITY, 72], alter: 2 }),
        press(rightButton(75), Q, { dur: Q, alter: -1, finger: 0 }),
        press(rightButton(76), 2 * Q, { dur: Number.POSITIVE_INFINITY }),
        press(rightButton(77), Number.NaN, { dur: Q }),
      ],
      keySignatures: [
        { tick: 0, fifths: 9 },
        { tick: 0, fifths: 1.5 },
        { tick: Number.NaN, fifths: 2 },
      ],
      labels: [
        { tick: Number.NaN, hand: 'R', text: 'lost' },
        { tick: Q, hand: 'R', text: 'ok' },
      ],
      hints: [
        { hand: 'R', tick: 0, pitch: 61, alter: 3 },
        { hand: 'R', tick: 0, pitch: 61.5 },
      ],
      dynamics: [
        { tick: 0, mark: 'mf', end: Number.NaN },
        { tick: Number.POSITIVE_INFINITY, mark: 'p' },
      ],
      bellows: [{ tick: Number.NaN, dir: 'push' }],
      registers: {
        left: [
          { tick: 0, register: 'full' },
          { tick: Number.NaN, register: 'full' },
        ],
      },
      chordNotes: 'some',
    });
    const notation = layoutNotation(piece);
    expect(notation.keys).toEqual([{ tick: 0, fifths: notation.fifths }]);
    expect(Number.isInteger(notation.fifths)).toBe(true);
    expect(notation.events.map((e) => [e.alter ?? null, e.finger])).toEqual([
      [null, 1],
      [-1, 0],
    ]);
    expect(notation.segments.R.filter((s) => !s.rest).map((s) => s.heads.map((h) => h.pitch))).toEqual([[72], [75]]);
    expect(notation.segments.R[1]!.heads[0]!.step).toBe(37); // asked flat: E♭5
    expect(notation.labels).toEqual([{ tick: Q, hand: 'R', text: 'ok' }]);
    // The bad alteration is no request: the hint is spelled in the estimated key.
    const { step, alteration } = spellInKey(61, notation.fifths);
    expect(notation.hints).toEqual([{ hand: 'R', tick: 0, step, alter: alteration }]);
    expect(notation.dynamics).toEqual([{ tick: 0, mark: 'mf' }]);
    expect(notation.bellows).toEqual([]);
    expect(notation.registers).toEqual([{ hand: 'L', tick: 0, low: false, middle: 1, high: false }]);
    expect(Object.values(staffExtents(notation)).every(Number.isFinite)).toBe(true);
  });
});

describe('marks placed beside the notes', () => {
  it('keeps a slur within one hand running forward, its ends on the heads on the slur side', () => {
    const notes = [
      note(0, Q, [72], { id: 1 }),
      note(Q, Q, [74, 77], { id: 2 }),
      note(2 * Q, Q, [48], { id: 3, hand: 'L' }),
      note(2 * Q, 40, [79], { id: 4 }),
    ];
    const notation = engrave(notes, [[0, 4, 4]], {
      extras: {
        slurs: [
          { from: 1, to: 2 },
          { from: 2, to: 1 },
          { from: 1, to: 3 },
          { from: 1, to: 4 },
          { from: 1, to: 99 },
        ],
      },
    });
    // C5 and D5+F5 sit high on the treble staff: stems down, slur above on the top heads.
    expect(notation.slurs).toEqual([{ hand: 'R', from: 0, to: Q, fromStep: 35, toStep: 38, above: true }]);
    expect(notation.maxSlurTicks).toBe(Q);
  });

  it('spells hints in the key at their tick and keeps every timed list in tick order', () => {
    const notation = engrave([note(0, 8 * Q)], [[0, 4, 4]], {
      keys: [
        [0, -1],
        [BAR, 2],
      ],
      extras: {
        hints: [
          { hand: 'R', tick: BAR, pitch: 70 },
          { hand: 'R', tick: 0, pitch: 70 },
        ],
        bellows: [
          { tick: BAR, dir: 'push' },
          { tick: 0, dir: 'pull' },
        ],
        dynamics: [
          { tick: Q, mark: 'cresc', end: 3 * Q },
          { tick: 0, mark: 'p' },
        ],
      },
    });
    expect(notation.hints).toEqual([
      { hand: 'R', tick: 0, step: 34, alter: -1 },
      { hand: 'R', tick: BAR, step: 33, alter: 1 },
    ]);
    expect(notation.bellows.map((b) => b.tick)).toEqual([0, BAR]);
    expect(notation.dynamics.map((d) => d.tick)).toEqual([0, Q]);
    expect(notation.maxHairpinTicks).toBe(2 * Q);
  });
});

describe('layoutNotation', () => {
  const piece = pieceOf({
    events: [
      press(rightButton(72), 0, { dur: Q }),
      press(stradellaButton('bass', 7), 0, { dur: Q }),
      press(stradellaButton('major', 7), Q, { dur: Q }),
    ],
    registers: {
      right: [
        { tick: 0, register: 'bandoneon' },
        { tick: Q, register: 'nowhere' },
      ],
      left: [],
    },
  });

  it('keeps one notation per piece and effective mode', () => {
    expect(layoutNotation(piece)).toBe(layoutNotation(piece));
    expect(layoutNotation(piece, 'full')).not.toBe(layoutNotation(piece));
    const withMode = { ...piece, score: { ...piece.score, chordNotes: 'full' } };
    expect(layoutNotation(withMode)).toBe(layoutNotation(withMode, 'full'));
  });

  it('writes a left-hand button by the mode in force at its tick', () => {
    // A chord button in the converter's first mode, a single note in its free-bass mode.
    const button = stradellaButton('major', 7);
    const free = press(button, BAR, { dur: Q, mode: 'selective' });
    const changing = pieceOf({
      leftMode: [
        { tick: 0, mode: 'ready' },
        { tick: BAR, mode: 'selective' },
        { tick: 2 * BAR, mode: 'ready' },
      ],
      events: [press(button, 0, { dur: Q }), free, press(button, 2 * BAR, { dur: Q })],
    });
    const heads = layoutNotation(changing)
      .segments.L.filter((s) => !s.rest)
      .map((s) => s.heads.map((h) => h.pitch));
    expect(heads).toEqual([[55, 59, 62], free.pitches, [55, 59, 62]]);
    expect(free.pitches).toHaveLength(1);
  });

  it('writes a bass at G2 upwards and a chord from G3, and marks known registers only', () => {
    const notation = layoutNotation(piece);
    expect(notation.segments.L.filter((s) => !s.rest).map((s) => s.heads.map((h) => h.pitch))).toEqual([
      [43],
      [55, 59, 62],
    ]);
    expect(notation.registers).toEqual([{ hand: 'R', tick: 0, low: true, middle: 1, high: false }]);
  });
});
