import { describe, expect, it } from 'vitest';
import { builtInInstruments } from './builtins';
import {
  buttonId,
  buttonSound,
  buttonsWithPitch,
  familyOf,
  filterDuplicateRows,
  findMode,
  findRegister,
  isNonDefaultFinger,
  pitchAtOrAbove,
  positiveMod,
  registersOf,
} from './instrument';
import type { Instrument, Sound } from './types';

const buttonB = (): Instrument => builtInInstruments['button-accordion-b']();
const piano = (): Instrument => builtInInstruments['piano-accordion']();

describe('arithmetic', () => {
  it.each([
    [-1, 12, 11],
    [-12, 12, 0],
    [-13, 12, 11],
    [25, 12, 1],
  ])('positiveMod(%i, %i) is %i', (a, n, r) => {
    expect(positiveMod(a, n)).toBe(r);
  });

  it.each([
    [0, 55, 60],
    [7, 55, 55],
    [6, 55, 66],
    [-5, 29, 31],
  ])('pitchAtOrAbove(%i, %i) is %i', (c, p, r) => {
    expect(pitchAtOrAbove(c, p)).toBe(r);
  });

  it('spells identifiers', () => {
    expect([buttonId('R', 3, 7), buttonId('L', 2, 11)]).toEqual(['R-r3-c7', 'L-r2-c11']);
  });
});

describe('lookups', () => {
  const left = buttonB().leftHand;

  it('answers none for unknown modes and buttons, also for names of object members', () => {
    expect(findMode(left, 'missing')).toBeUndefined();
    for (const id of ['constructor', '__proto__', 'toString', 'hasOwnProperty', 'R-r3-c7']) {
      expect(buttonSound(left, 'ready', id)).toBeUndefined();
    }
    expect(buttonSound(left, 'nothing', 'L-r2-c11')).toBeUndefined();
  });

  it('finds exact buttons of a pitch in button order', () => {
    const right = builtInInstruments['button-accordion-c']().rightHand;
    expect(buttonsWithPitch(right, 'main', 60).map((b) => b.id)).toEqual(['R-r1-c7', 'R-r4-c6']);
    // Stradella sounds are pitch classes, never exact.
    expect(buttonsWithPitch(left, 'ready', 36)).toEqual([]);
    expect(buttonsWithPitch(left, 'selective', 36).map((b) => b.id)).toEqual(['L-r3-c16', 'L-r6-c17']);
    expect(buttonsWithPitch(left, 'none', 36)).toEqual([]);
  });

  it('takes the first mode or register of an id', () => {
    const hand = { ...left, modes: [...left.modes, { id: 'ready', name: {}, map: {} }] };
    expect(findMode(hand, 'ready')).toBe(left.modes[0]);
    const set = registersOf(buttonB());
    expect(findRegister(set.left, 'master')).toBe(set.left[3]);
    expect(findRegister(set.left, 'celeste')).toBeUndefined();
  });
});

describe('registersOf and familyOf', () => {
  it('prefers the instrument own registers, else the family set', () => {
    const own = { right: [], left: [] };
    expect(registersOf({ ...buttonB(), registers: own })).toBe(own);
    const bare = (family: string): Instrument => {
      const { registers: _omitted, ...rest } = buttonB();
      return { ...rest, family } as Instrument;
    };
    expect(findRegister(registersOf(bare('button')).right, 'celeste')).toBeDefined();
    expect(findRegister(registersOf(bare('piano')).right, 'violin')).toBeDefined();
    expect(findRegister(registersOf(bare('harp')).right, 'violin')).toBeDefined();
  });

  it.each([
    ['piano', 'piano'],
    ['chromatic', 'button'],
    ['converter', 'button'],
    ['something else', 'button'],
  ])('a right hand of kind %s makes the family %s', (kind, family) => {
    const instrument = piano();
    expect(familyOf({ ...instrument, rightHand: { ...instrument.rightHand, kind } } as Instrument)).toBe(family);
  });
});

describe('isNonDefaultFinger', () => {
  const left = buttonB().leftHand;
  const sound = (id: string): Sound => buttonSound(left, 'ready', id)!;
  const note: Sound = { pitches: [60], match: 'exact', role: 'note' };
  const odd = { pitches: [60], match: 'exact', role: 'constructor' } as unknown as Sound;

  it.each([
    ['C bass, finger 3', sound('L-r2-c11'), 3, false],
    ['C bass, finger 2', sound('L-r2-c11'), 2, true],
    ['C bass, no finger', sound('L-r2-c11'), null, false],
    ['counterbass, finger 4', sound('L-r1-c11'), 4, false],
    ['counterbass, finger 3', sound('L-r1-c11'), 3, true],
    ['major chord, finger 2', sound('L-r3-c11'), 2, false],
    ['diminished chord, finger 2', sound('L-r6-c0'), 2, false],
    ['seventh chord, finger 3', sound('L-r5-c0'), 3, true],
    ['note, finger 1', note, 1, true],
    ['note, finger 3', note, 3, true],
    ['note, no finger', note, undefined, false],
    ['no sound, finger 3', undefined, 3, true],
    ['no sound, no finger', undefined, null, false],
    ['unknown role, finger 2', odd, 2, true],
  ])('%s: %s', (_case, s, finger, expected) => {
    expect(isNonDefaultFinger(s, finger)).toBe(expected);
  });
});

describe('filterDuplicateRows', () => {
  const press = (hand: string, button: string): { hand: string; button: string } => ({ hand, button });
  const counts = (i: Instrument): [number, number] => [i.rightHand.buttons.length, i.leftHand.buttons.length];

  it.each([
    ['no presses', [], [64, 100]],
    [
      'presses on the front rows only',
      [press('R', 'R-r1-c3'), press('L', 'L-r2-c11'), press('L', 'L-r3-c4')],
      [64, 100],
    ],
    ['one press on row 5', [press('R', 'R-r5-c21')], [106, 100]],
    ['one press on row 4', [press('R', 'R-r4-c1')], [106, 100]],
    ['one press on row 6', [press('L', 'L-r6-c0')], [64, 120]],
    ['a row-6 id pressed by the right hand', [press('R', 'L-r6-c0')], [64, 100]],
    ['a row-5 id pressed by the left hand', [press('L', 'R-r5-c3')], [64, 100]],
  ] as const)('button accordion, %s: %j buttons', (_case, events, expected) => {
    expect(counts(filterDuplicateRows(buttonB(), events))).toEqual(expected);
  });

  it('removes buttons only, sharing everything else', () => {
    const instrument = buttonB();
    const drawn = filterDuplicateRows(instrument, []);
    expect(drawn).not.toBe(instrument);
    expect(drawn.rightHand.buttons.some((b) => b.row >= 4)).toBe(false);
    expect(drawn.leftHand.buttons.some((b) => b.row === 6)).toBe(false);
    expect(drawn.rightHand.modes).toBe(instrument.rightHand.modes);
    expect(drawn.leftHand.modes).toBe(instrument.leftHand.modes);
    expect(drawn.registers).toBe(instrument.registers);
    expect(instrument.rightHand.buttons).toHaveLength(106);
  });

  it('copies only the hand that changes', () => {
    const instrument = buttonB();
    const drawn = filterDuplicateRows(instrument, [press('R', 'R-r4-c2')]);
    expect(drawn.rightHand).toBe(instrument.rightHand);
    expect(drawn.leftHand).not.toBe(instrument.leftHand);
  });

  it('gives back the instrument itself when nothing is hidden', () => {
    const both = buttonB();
    expect(filterDuplicateRows(both, [press('R', 'R-r5-c1'), press('L', 'L-r6-c3')])).toBe(both);
    const keys = piano();
    expect(filterDuplicateRows(keys, [press('L', 'L-r6-c3')])).toBe(keys);
    const drawn = filterDuplicateRows(keys, []);
    expect(drawn.rightHand).toBe(keys.rightHand);
    expect(counts(drawn)).toEqual([41, 100]);
  });

  it('leaves a bass of one row and an empty hand alone', () => {
    const instrument = piano();
    const oneRow = {
      ...instrument,
      leftHand: { ...instrument.leftHand, buttons: instrument.leftHand.buttons.filter((b) => b.row === 1) },
    };
    expect(filterDuplicateRows(oneRow, [])).toBe(oneRow);
    const empty = { ...instrument, leftHand: { ...instrument.leftHand, buttons: [] } };
    expect(filterDuplicateRows(empty, [])).toBe(empty);
  });
});
