import { describe, expect, it } from 'vitest';
import { builtInInstruments, isBuiltInId } from './builtins';
import type { BuiltInId } from './builtins';
import { buttonSound, findMode, positiveMod, reedSummary, registersOf } from './instrument';
import { compactJson, parseJson } from './json';
import type { Hand, Instrument, Sound } from './types';

const build = (id: BuiltInId): Instrument => builtInInstruments[id]();
const ids = Object.keys(builtInInstruments) as BuiltInId[];

const pitchOf = (hand: Hand, mode: string, id: string): number | undefined => buttonSound(hand, mode, id)?.pitches[0];

function rowPitchRange(hand: Hand, row: number): [number, number] {
  const pitches = hand.buttons.filter((b) => b.row === row).map((b) => pitchOf(hand, 'main', b.id)!);
  return [Math.min(...pitches), Math.max(...pitches)];
}

describe('built-in table', () => {
  it('lists the three instruments in order, each factory building a fresh record', () => {
    expect(ids).toEqual(['button-accordion-b', 'button-accordion-c', 'piano-accordion']);
    for (const id of ids) {
      const first = build(id);
      first.rightHand.buttons.pop();
      first.leftHand.modes[0]!.map = {};
      first.registers!.right[0]!.reeds.push({ offset: 12 });
      const second = build(id);
      expect(second.id).toBe(id);
      expect(second).not.toEqual(first);
      expect(second.registers!.right[0]!.reeds).toHaveLength(1);
    }
  });

  it('knows its own ids only', () => {
    expect(ids.every(isBuiltInId)).toBe(true);
    for (const other of ['constructor', '__proto__', 'toString', 'Button-accordion-b', '']) {
      expect(isBuiltInId(other)).toBe(false);
    }
  });
});

describe.each(ids)('%s', (id) => {
  const instrument = build(id);
  const { rightHand, leftHand } = instrument;

  it('keeps button ids unique and maps only buttons of the hand', () => {
    for (const hand of [rightHand, leftHand]) {
      const buttonIds = new Set(hand.buttons.map((b) => b.id));
      expect(buttonIds.size).toBe(hand.buttons.length);
      for (const mode of hand.modes) {
        for (const key of Object.keys(mode.map)) expect(buttonIds.has(key)).toBe(true);
      }
    }
  });

  it('gives single pitches to exact sounds and roots to pitch-class sounds only', () => {
    for (const hand of [rightHand, leftHand]) {
      for (const mode of hand.modes) {
        for (const sound of Object.values(mode.map)) {
          if (sound.match === 'exact') {
            expect(sound.pitches).toHaveLength(1);
            expect('root' in sound).toBe(false);
          } else {
            expect(sound.root).toBe(positiveMod(sound.root!, 12));
          }
        }
      }
    }
  });

  it('has modes main / ready, selective and 120 Stradella buttons', () => {
    expect(rightHand.modes.map((m) => m.id)).toEqual(['main']);
    expect(leftHand.modes.map((m) => m.id)).toEqual(['ready', 'selective']);
    expect(leftHand.buttons).toHaveLength(120);
    expect(Object.keys(findMode(leftHand, 'ready')!.map)).toHaveLength(120);
    expect(Object.keys(findMode(leftHand, 'selective')!.map)).toHaveLength(117);
  });

  it('survives a round trip through compact JSON unchanged', () => {
    const text = compactJson(instrument);
    expect(compactJson(parseJson(text))).toBe(text);
    expect(parseJson(text)).toEqual(instrument);
  });

  it('keeps Stradella pitches in range and chords ascending', () => {
    for (const sound of Object.values(findMode(leftHand, 'ready')!.map)) {
      if (sound.role === 'bass' || sound.role === 'counterbass') {
        expect(sound.pitches[0]).toBeGreaterThanOrEqual(29);
        expect(sound.pitches[0]).toBeLessThanOrEqual(40);
        expect(sound.pitches[1]).toBe(sound.pitches[0]! + 12);
      } else {
        expect(sound.pitches).toEqual([...sound.pitches].sort((a, b) => a - b));
        for (const p of sound.pitches) expect(p >= 55 && p <= 66).toBe(true);
      }
    }
  });

  it('lets free-bass row 6 repeat a neighbouring column of row 3', () => {
    const selective = findMode(leftHand, 'selective')!;
    const row = (r: number): number[] =>
      Array.from({ length: 20 }, (_, c) => pitchOf(leftHand, 'selective', `L-r${r}-c${c}`) ?? -1);
    // One button of each row is silent, at opposite ends, so the sounding parts line up.
    expect(row(6).filter((p) => p >= 0)).toEqual(row(3).filter((p) => p >= 0));
    expect(selective.auxiliaryRows).toEqual([6]);
  });
});

describe('right hands', () => {
  it.each([
    ['button-accordion-b', 106, ['R-r3-c7']],
    ['button-accordion-c', 106, ['R-r1-c7', 'R-r4-c6']],
    ['piano-accordion', 41, ['R-k60']],
  ] as const)('%s has %i buttons and middle C on %j', (id, count, middleC) => {
    const hand = build(id).rightHand;
    expect(hand.buttons).toHaveLength(count);
    const sixty = hand.buttons.filter((b) => pitchOf(hand, 'main', b.id) === 60).map((b) => b.id);
    expect(sixty).toEqual(middleC);
  });

  it.each([
    [
      'button-accordion-b',
      [
        [41, 101],
        [40, 103],
        [42, 102],
        [41, 101],
        [40, 100],
      ],
    ],
    [
      'button-accordion-c',
      [
        [42, 102],
        [40, 103],
        [41, 101],
        [42, 102],
        [43, 103],
      ],
    ],
  ] as const)('%s rows span the pitches of the layout', (id, ranges) => {
    const hand = build(id).rightHand;
    expect([1, 2, 3, 4, 5].map((row) => rowPitchRange(hand, row))).toEqual(ranges);
    const row1 = hand.buttons.filter((b) => b.row === 1);
    const row5 = hand.buttons.filter((b) => b.row === 5);
    expect(new Set(row1.map((b) => b.x))).toEqual(new Set([4]));
    expect(new Set(row5.map((b) => b.x))).toEqual(new Set([0]));
  });

  it.each(['button-accordion-b', 'button-accordion-c'] as const)('%s rows 4 and 5 only repeat other rows', (id) => {
    const hand = build(id).rightHand;
    const main = findMode(hand, 'main')!;
    expect(main.auxiliaryRows).toEqual([4, 5]);
    const pitchesOf = (rows: number[]): Set<number> =>
      new Set(hand.buttons.filter((b) => rows.includes(b.row)).map((b) => pitchOf(hand, 'main', b.id)!));
    const front = pitchesOf([1, 2, 3]);
    for (const p of pitchesOf([4, 5])) expect(front.has(p)).toBe(true);
  });

  it('lays the piano keys out as 24 white and 17 black keys', () => {
    const keys = build('piano-accordion').rightHand.buttons;
    const white = keys.filter((k) => k.shape === 'white');
    expect(white.map((k) => k.y)).toEqual(Array.from({ length: 24 }, (_, i) => i));
    expect(keys.filter((k) => k.shape === 'black')).toHaveLength(17);
    expect(keys.find((k) => k.id === 'R-k54')).toMatchObject({ shape: 'black', y: 0.5, col: 1 });
    expect(build('piano-accordion').rightHand.modes[0]).not.toHaveProperty('auxiliaryRows');
  });
});

describe('converter bass', () => {
  it.each([
    ['button-accordion-b', 'L-r2-c11', [3, 7, 11, 15, 19]],
    ['button-accordion-c', 'L-r2-c11', [3, 7, 11, 15, 19]],
    ['piano-accordion', 'L-r2-c10', [2, 6, 10, 14, 18]],
  ] as const)('%s has the C bass on %s and guide markers on %j', (id, cBass, markers) => {
    const hand = build(id).leftHand;
    expect(buttonSound(hand, 'ready', cBass)).toEqual({
      pitches: [36, 48],
      match: 'pitchClass',
      role: 'bass',
      root: 0,
    });
    expect(hand.buttons.filter((b) => b.marker).map((b) => [b.row, b.col])).toEqual(markers.map((c) => [2, c]));
    expect(hand.buttons.filter((b) => 'marker' in b && b.marker !== true)).toEqual([]);
  });

  const c = (id: BuiltInId, row: number): Sound | undefined =>
    buttonSound(build(id).leftHand, 'ready', `L-r${row}-c${id === 'piano-accordion' ? 10 : 11}`);

  it.each([
    ['button-accordion-b', 1, [40, 52], 4],
    ['button-accordion-b', 3, [55, 60, 64], 0],
    ['button-accordion-b', 4, [55, 60, 63], 0],
    ['button-accordion-b', 5, [58, 60, 64], 0],
    ['button-accordion-b', 6, [55, 58, 64], 7],
    ['piano-accordion', 6, [57, 60, 63], 0],
  ] as const)('%s row %i of the C column sounds %j with root %i', (id, row, pitches, root) => {
    expect(c(id, row)).toMatchObject({ pitches, root });
  });

  it('repeats the columns after twelve', () => {
    const hand = build('button-accordion-b').leftHand;
    for (let col = 0; col < 8; col++) {
      for (let row = 1; row <= 6; row++) {
        expect(buttonSound(hand, 'ready', `L-r${row}-c${col + 12}`)).toEqual(
          buttonSound(hand, 'ready', `L-r${row}-c${col}`),
        );
      }
    }
  });

  it('gives the diminished button of column 0 root C in Stradella but no sound in free bass', () => {
    const hand = build('button-accordion-b').leftHand;
    expect(buttonSound(hand, 'ready', 'L-r6-c0')).toEqual({
      pitches: [57, 60, 63],
      match: 'pitchClass',
      role: 'diminished',
      root: 0,
    });
    expect(buttonSound(hand, 'selective', 'L-r6-c0')).toBeUndefined();
  });

  it.each([
    ['button-accordion-b', ['L-r3-c19', 'L-r5-c0', 'L-r6-c0']],
    ['button-accordion-c', ['L-r3-c0', 'L-r5-c19', 'L-r6-c19']],
    ['piano-accordion', ['L-r3-c19', 'L-r5-c0', 'L-r6-c0']],
  ] as const)('%s free bass is silent on %j only', (id, silent) => {
    const hand = build(id).leftHand;
    const quiet = hand.buttons
      .filter((b) => b.row >= 3 && buttonSound(hand, 'selective', b.id) === undefined)
      .map((b) => b.id);
    expect(quiet).toEqual(silent);
    for (const b of hand.buttons.filter((x) => x.row >= 3)) {
      const p = pitchOf(hand, 'selective', b.id);
      if (p !== undefined) expect(p >= 28 && p <= 85).toBe(true);
    }
  });

  it('keeps Stradella basses in free bass rows 1 and 2, ahead of the free-bass rows', () => {
    const hand = build('button-accordion-c').leftHand;
    const selective = Object.keys(findMode(hand, 'selective')!.map);
    expect(selective.slice(0, 40)).toEqual(hand.buttons.filter((b) => b.row <= 2).map((b) => b.id));
    expect(buttonSound(hand, 'selective', 'L-r2-c11')).toEqual(buttonSound(hand, 'ready', 'L-r2-c11'));
  });
});

describe('registers', () => {
  it.each([
    ['button-accordion-b', 'celeste', 2],
    ['piano-accordion', 'violin', 14],
  ] as const)('%s has ten treble and four bass registers, %s detuned by %i cents', (id, eighth, detune) => {
    const set = registersOf(build(id));
    expect(set.right.map((r) => r.id)).toEqual([
      'clarinet',
      'bassoon',
      'piccolo',
      'bandoneon',
      'oboe',
      'organ',
      'harmonium',
      eighth,
      'accordion',
      'master',
    ]);
    expect(set.left.map((r) => r.id)).toEqual(['full', 'soft', 'deep', 'master']);
    const detuned = set.right.flatMap((r) => r.reeds).filter((reed) => reed.detune !== undefined);
    expect(new Set(detuned.map((reed) => reed.detune))).toEqual(new Set([detune]));
  });

  it.each([
    ['right', 'master', { low: true, middle: 2, high: true }],
    ['right', 'clarinet', { low: false, middle: 1, high: false }],
    ['right', 'organ', { low: true, middle: 0, high: true }],
    ['left', 'soft', { low: false, middle: 0, high: true }],
    ['left', 'deep', { low: true, middle: 1, high: false }],
  ] as const)('%s %s sums up as %j', (side, id, summary) => {
    const register = registersOf(build('button-accordion-b'))[side].find((r) => r.id === id)!;
    expect(reedSummary(register)).toEqual(summary);
  });

  it('writes the foot marks with a prime and the soft name with an apostrophe', () => {
    const soft = registersOf(build('button-accordion-b')).left[1]!;
    expect(soft.name).toEqual({ uk: 'М\u0027який (4\u2032)', en: 'Soft (4\u2032)' });
  });
});
