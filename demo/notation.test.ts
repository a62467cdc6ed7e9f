import { describe, expect, it } from 'vitest';
import { arrangeScore } from './arrange';
import { parseFingerList, parseHand, parsePitch } from './notation';
import type { DemoSource } from './source';

const PPQ = 960;
const BAR = 3 * PPQ;

describe('parseHand', () => {
  it('reads notes, chords, rests, fingers, marks and slurs with their ticks', () => {
    const { notes, slurs } = parseHand("(E5:q r:e G5:q.' | C5+E5:h:1+3> F#4:q)", 'R', PPQ, BAR);
    expect(notes).toEqual([
      { bar: 1, tick: 0, dur: 960, sounds: [{ kind: 'pitch', pitch: 76 }], fingers: [undefined], articulations: [] },
      {
        bar: 1,
        tick: 1440,
        dur: 1440,
        sounds: [{ kind: 'pitch', pitch: 79 }],
        fingers: [undefined],
        articulations: ['staccato'],
      },
      {
        bar: 2,
        tick: 2880,
        dur: 1920,
        sounds: [
          { kind: 'pitch', pitch: 72 },
          { kind: 'pitch', pitch: 76 },
        ],
        fingers: [1, 3],
        articulations: ['accent'],
      },
      { bar: 2, tick: 4800, dur: 960, sounds: [{ kind: 'pitch', pitch: 66 }], fingers: [undefined], articulations: [] },
    ]);
    expect(slurs).toEqual([[0, 3]]);
  });

  it.each([
    ['C', { kind: 'stradella', role: 'bass', root: 0 }],
    ['Bb', { kind: 'stradella', role: 'bass', root: 10 }],
    ['_E', { kind: 'stradella', role: 'counterbass', root: 4 }],
    ['CM', { kind: 'stradella', role: 'major', root: 0 }],
    ['Am', { kind: 'stradella', role: 'minor', root: 9 }],
    ['G7', { kind: 'stradella', role: 'seventh', root: 7 }],
    ['G#d', { kind: 'stradella', role: 'diminished', root: 8 }],
    ['C3', { kind: 'pitch', pitch: 48 }],
  ])('reads the left-hand sound %s', (text, sound) => {
    expect(parseHand(`${text}:h.`, 'L', PPQ, BAR).notes[0]?.sounds).toEqual([sound]);
  });

  it.each([
    ['E5:q E5:q', 'R bar 1: 2 quarters instead of 3'],
    ['E5:q E5:q E5:q | E5:w', 'R bar 2: 4 quarters instead of 3'],
    ['E5:x E5:h', 'cannot read "E5:x"'],
    ['E5:q:1+2 E5:h', 'one finger per note'],
    ['r:q:2 E5:h', 'a rest takes no finger'],
    ['(E5:q E5:q E5:q', 'never closed'],
    ['E5:q E5:q E5:q)', 'no slur to close'],
    ['H5:h.', '"H5" is not a note name'],
  ])('refuses %s', (text, message) => {
    expect(() => parseHand(text, 'R', PPQ, BAR)).toThrow(message);
  });

  it('refuses a counterbass with a chord suffix', () => {
    expect(() => parseHand('_EM:h.', 'L', PPQ, BAR)).toThrow('counterbass');
  });
});

describe('parseFingerList', () => {
  const { notes } = parseHand('C5+E5:h D5:q | E5:h.', 'R', PPQ, BAR);

  it('gives one finger per sounding note', () => {
    expect(parseFingerList('1 3 2 | 3', notes)).toEqual([1, 3, 2, 3]);
  });

  it.each([
    ['1 3 | 2 3', 'bar 1: 2 for 3 notes'],
    ['1 3 2 | 3 | 4', 'bar 3: 1 for 0 notes'],
    ['1 3 6 | 3', 'not 1 to 5'],
  ])('refuses %s', (text, message) => {
    expect(() => parseFingerList(text, notes)).toThrow(message);
  });
});

function source(overrides: Partial<DemoSource>): DemoSource {
  return {
    name: 'test',
    instrument: 'button-accordion-b',
    title: { en: 'Test' },
    composer: '—',
    meter: [3, 4],
    key: 0,
    bars: 1,
    tempo: [{ at: [1, 1], bpm: 100 }],
    expression: [{ at: [1, 1], value: 0.67, shape: 'step' }],
    leftMode: [{ at: [1, 1], mode: 'ready' }],
    registers: { right: [], left: [] },
    right: 'C4:h.',
    left: 'C:h.',
    ...overrides,
  };
}

describe('arrangeScore', () => {
  it.each([
    ['button-accordion-b', 'R-r3-c7', 'L-r2-c11', 'L-r6-c11'],
    // Middle C is also "R-r4-c6" on the C-griff, a repeating row that is only the last choice.
    ['button-accordion-c', 'R-r1-c7', 'L-r2-c11', 'L-r6-c11'],
    ['piano-accordion', 'R-k60', 'L-r2-c10', 'L-r6-c9'],
  ] as const)('finds middle C, the C bass and the G diminished chord on %s', (instrument, c4, bass, diminished) => {
    const score = arrangeScore(source({ right: 'C4:q:2 r:h', left: 'C:q Gd:q r:q' }), { instrument });
    expect(score.events.map((e) => [e.hand, e.button, e.finger])).toEqual([
      ['R', c4, 2],
      ['L', bass, 3],
      ['L', diminished, 2],
    ]);
    expect(score.events[1]?.pitches).toEqual([36, 48]);
  });

  it('takes the Stradella button nearer the C bass where a column repeats', () => {
    const score = arrangeScore(source({ right: 'r:h.', left: 'F:q FM:q E:q' }), { instrument: 'button-accordion-b' });
    // F lies on columns 0 and 12 and E on 7 and 19; C is column 11.
    expect(score.events.map((e) => e.button)).toEqual(['L-r2-c12', 'L-r3-c12', 'L-r2-c7']);
  });

  it('takes free-bass notes from the selective map and its row fingers, away from the repeating row', () => {
    const score = arrangeScore(
      source({ leftMode: [{ at: [1, 1], mode: 'selective' }], right: 'r:h.', left: 'C3:q G2:q _E:q' }),
      { instrument: 'button-accordion-b' },
    );
    expect(score.events.map((e) => [e.button, e.pitches, e.finger])).toEqual([
      ['L-r3-c12', [48], 2],
      ['L-r4-c14', [43], 3],
      ['L-r1-c11', [40, 52], 4],
    ]);
  });

  it('gives the right-hand fingers of a finger list to the version that has one', () => {
    const score = arrangeScore(source({ right: 'C4:q D4:q E4:q', left: 'r:h.' }), {
      instrument: 'piano-accordion',
      rightFingers: '1 2 3',
    });
    expect(score.events.map((e) => e.finger)).toEqual([1, 2, 3]);
  });

  it.each([
    ['a piano key without a finger', { instrument: 'piano-accordion' as const, right: 'C4:h.' }, 'needs a finger'],
    [
      'a note the keyboard lacks',
      { instrument: 'piano-accordion' as const, right: 'C2:h.:1' },
      'no button for pitch 36',
    ],
    [
      'a chord in free bass',
      { leftMode: [{ at: [1, 1], mode: 'selective' }] as const, left: 'CM:h.' },
      'no button for major',
    ],
    ['a note past the last bar', { right: 'C4:h. | C4:h.' }, 'runs past the last bar'],
  ])('refuses %s', (_, overrides, message) => {
    const s = source(overrides);
    expect(() => arrangeScore(s, s)).toThrow(message);
  });
});

describe('parsePitch', () => {
  it.each([
    ['C4', 60],
    ['A4', 69],
    ['F#3', 54],
    ['Bb5', 82],
    ['Cb4', 59],
  ])('%s is %i', (name, pitch) => {
    expect(parsePitch(name)).toBe(pitch);
  });
});
