import { describe, expect, it } from 'vitest';
import type { ChordStyle, NoteNameStyle, OctaveStyle } from '../../model/names';
import type { Button, Sound } from '../../model/types';
import { buttonLabel, isDarkButton } from './labels';

const exact = (pitch: number): Sound => ({ pitches: [pitch], match: 'exact', role: 'note' });
const stradella = (role: Sound['role'], root: number): Sound => ({
  pitches: [41, 53],
  match: 'pitchClass',
  role,
  root,
});
const round: Button = { id: 'L-r1-c0', row: 1, col: 0, x: 0, y: 0, shape: 'round' };

describe('buttonLabel', () => {
  it.each([
    // sound, octaves, names, chords, label
    [exact(60), 'scientific', 'letters', 'standard', 'C4'],
    [exact(60), 'ordinal', 'letters', 'standard', 'C5'],
    [exact(70), 'scientific', 'german', 'standard', 'B4'],
    [exact(61), 'ordinal', 'solfege-uk', 'standard', 'До♯5'],
    [exact(67), 'scientific', 'solfege', 'standard', 'Sol4'],
    [stradella('bass', 6), 'scientific', 'letters', 'standard', 'F♯'],
    [stradella('bass', 11), 'scientific', 'german', 'standard', 'H'],
    [stradella('counterbass', 1), 'scientific', 'letters', 'standard', 'c♯'],
    [stradella('counterbass', 1), 'scientific', 'solfege-uk', 'standard', 'до♯'],
    [stradella('counterbass', 7), 'scientific', 'solfege', 'standard', 'sol'],
    [stradella('major', 0), 'scientific', 'letters', 'standard', 'M'],
    [stradella('minor', 0), 'scientific', 'letters', 'standard', 'm'],
    [stradella('seventh', 0), 'scientific', 'letters', 'standard', '7'],
    [stradella('diminished', 0), 'scientific', 'letters', 'standard', '°'],
    [stradella('major', 0), 'scientific', 'letters', 'words', 'maj'],
    [stradella('minor', 0), 'scientific', 'letters', 'uk', 'М'],
    [stradella('diminished', 0), 'scientific', 'letters', 'uk-words', 'зм'],
  ] as Array<[Sound, OctaveStyle, NoteNameStyle, ChordStyle, string]>)(
    '%o (%s, %s, %s) reads %s',
    (sound, octaves, names, chords, label) => {
      expect(buttonLabel(sound, { octaves, names, chords })).toBe(label);
    },
  );

  it('is empty without a sound and reads unknown or absent styles as the defaults', () => {
    expect(buttonLabel(undefined, { octaves: 'scientific' })).toBe('');
    const styles = { octaves: 'weird', names: 'klingon', chords: 'runes' } as unknown as Parameters<
      typeof buttonLabel
    >[1];
    expect(buttonLabel(exact(61), styles)).toBe('C♯4');
    expect(buttonLabel(stradella('major', 0), styles)).toBe('M');
    expect(buttonLabel(stradella('counterbass', 3), { octaves: 'ordinal' })).toBe('d♯');
  });

  it('is empty for a sound whose pitch is missing or not a number', () => {
    expect(buttonLabel({ pitches: [], match: 'exact', role: 'note' }, { octaves: 'ordinal' })).toBe('');
    expect(buttonLabel({ pitches: [Number.NaN], match: 'exact', role: 'note' }, { octaves: 'ordinal' })).toBe('');
  });
});

describe('isDarkButton', () => {
  it.each([
    [{ ...round, shape: 'black' }, undefined, true],
    [{ ...round, shape: 'white' }, exact(61), false],
    [round, undefined, false],
    [round, exact(61), true],
    [round, exact(60), false],
    [round, stradella('bass', 0), false],
    [round, stradella('bass', 6), true],
    [round, { pitches: [42], match: 'pitchClass', role: 'bass' }, false],
  ] as Array<[Button, Sound | undefined, boolean]>)('%o with %o is dark: %s', (button, sound, dark) => {
    expect(isDarkButton(button, sound)).toBe(dark);
  });
});
