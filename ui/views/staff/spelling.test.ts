import { describe, expect, it } from 'vitest';
import { estimateKey, keyAlterations, keyAt, majorKeyFifths, spellInKey, spellWithAlter } from './spelling';

const scale = (pitches: number[]) => pitches.map((p) => ({ pitches: [p], dur: 480 }));

describe('estimateKey', () => {
  it.each([
    ['only A', [{ pitches: [57, 69], dur: 960 }], 3],
    ['only F♯', [{ pitches: [66], dur: 100 }], 6],
    ['twelve equal weights', scale([60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71]), 0],
    ['the A minor triad', [{ pitches: [57, 60, 64], dur: 960 }], 0],
    ['the natural E minor scale', scale([64, 66, 67, 69, 71, 72, 74, 76]), 1],
    ['the B♭ major scale', scale([58, 60, 62, 63, 65, 67, 69, 70]), -2],
    ['no notes', [], 0],
    ['notes of no length', [{ pitches: [61, 66], dur: 0 }], 0],
  ])('%s gives %s fifths', (_, notes, fifths) => {
    expect(estimateKey(notes)).toBe(fifths);
  });

  it('reads pitches below 0 by their pitch class', () => {
    expect(estimateKey([{ pitches: [-3], dur: 1 }])).toBe(3);
  });

  it('weighs a pitch twice when a chord holds it twice', () => {
    // The C major triad; its third doubled leans to E minor, whose relative major is G.
    expect(estimateKey([{ pitches: [60, 64, 67], dur: 1 }])).toBe(0);
    expect(estimateKey([{ pitches: [60, 64, 64, 67], dur: 1 }])).toBe(1);
  });
});

describe('majorKeyFifths', () => {
  it('maps the twelve tonics onto −5..+6', () => {
    expect(Array.from({ length: 12 }, (_, t) => majorKeyFifths(t))).toEqual([0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5]);
    expect(majorKeyFifths(15)).toBe(-3);
  });
});

describe('keyAlterations', () => {
  it.each([
    [0, [0, 0, 0, 0, 0, 0, 0]],
    [2, [1, 0, 0, 1, 0, 0, 0]],
    [-3, [0, 0, -1, 0, 0, -1, -1]],
    [7, [1, 1, 1, 1, 1, 1, 1]],
    [-7, [-1, -1, -1, -1, -1, -1, -1]],
    [9, [1, 1, 1, 1, 1, 1, 1]],
  ])('key %s alters C..B by %j', (fifths, alterations) => {
    expect(keyAlterations(fifths)).toEqual(alterations);
  });
});

describe('spelling', () => {
  it.each([
    // pitch, key, spelled letter, alteration, step
    [61, 0, 0, 1, 28], // C♯4
    [61, -1, 1, -1, 29], // D♭4
    [65, 6, 2, 1, 30], // E♯4
    [71, -6, 0, -1, 35], // C♭5
    [60, 7, 6, 1, 27], // B♯3
    [60, 0, 0, 0, 28],
    [66, 0, 3, 1, 31], // F♯4 outside the key
    [70, 2, 5, 1, 33], // A♯4 in D major
    [70, -2, 6, -1, 34], // B♭4 in the key
    [-1, 0, 6, 0, -8], // B−2, below MIDI 0
    [11, -6, 0, -1, 0], // C♭0
  ])('pitch %s in key %s is letter %s altered %s on step %s', (pitch, fifths, letter, alteration, step) => {
    expect(spellInKey(pitch, fifths)).toEqual({ letter, alteration, step });
  });

  it.each([
    [61, -1, 1, -1, 29], // D♭4
    [60, 1, 6, 1, 27], // B♯3
    [64, -1, 3, -1, 31], // F♭4
    [62, 0, 1, 0, 29], // D4 as asked
  ])('pitch %s asked %s is letter %s altered %s on step %s', (pitch, alter, letter, alteration, step) => {
    expect(spellWithAlter(pitch, 0, alter)).toEqual({ letter, alteration, step });
  });

  it.each([
    ['cannot be met with a natural letter', 0],
    ['is absent', undefined],
    ['is null', null],
    ['is outside −1..+1', 2],
    ['is not a whole number', 0.5],
  ])('falls back to the key when the request %s', (_, alter) => {
    expect(spellWithAlter(61, -1, alter)).toEqual(spellInKey(61, -1));
  });
});

describe('keyAt', () => {
  const keys = [
    { tick: 0, fifths: 2 },
    { tick: 3840, fifths: -1 },
    { tick: 3840, fifths: -3 },
  ];
  it.each([
    [-1, 7],
    [0, 2],
    [3839, 2],
    [3840, -3],
    [1e9, -3],
  ])('at tick %s gives %s', (tick, fifths) => {
    expect(keyAt(keys, 7, tick)).toBe(fifths);
  });

  it('gives the fallback for an empty list', () => {
    expect(keyAt([], -4, 100)).toBe(-4);
  });
});
