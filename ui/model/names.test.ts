import { describe, expect, it } from 'vitest';
import { builtInInstruments } from './builtins';
import { parseJson } from './json';
import { chordSuffix, localizedName, nameTranslations, noteName, noteNameWithOctave } from './names';
import type { ChordStyle, NameRecord, NoteNameStyle, OctaveStyle } from './names';
import { registersOf } from './instrument';

describe('noteName', () => {
  it.each([
    [60, 'letters', 'C'],
    [61, 'letters', 'C♯'],
    [-1, 'letters', 'B'],
    [70, 'letters', 'A♯'],
    [70, 'german', 'B'],
    [71, 'german', 'H'],
    [66, 'german', 'Fis'],
    [67, 'solfege', 'Sol'],
    [68, 'solfege', 'Sol♯'],
    [71, 'solfege', 'Si'],
    [64, 'solfege-uk', 'Мі'],
    [69, 'solfege-uk', 'Ля'],
    [3, 'solfege-uk', 'Ре♯'],
  ] as Array<[number, NoteNameStyle, string]>)('%i in %s is %s', (pitch, style, name) => {
    expect(noteName(pitch, style)).toBe(name);
  });

  it('names by letters unless told otherwise and uses the sharp sign U+266F', () => {
    expect(noteName(73)).toBe('C\u266F');
  });
});

describe('noteNameWithOctave', () => {
  it.each([
    [60, 'ordinal', 'letters', 'C5'],
    [60, 'scientific', 'letters', 'C4'],
    [61, 'ordinal', 'solfege-uk', 'До♯5'],
    [61, 'scientific', 'solfege', 'Do♯4'],
    [61, 'scientific', 'german', 'Cis4'],
    [59, 'scientific', 'german', 'H3'],
    [59, 'ordinal', 'letters', 'B4'],
    [0, 'scientific', 'letters', 'C-1'],
    [11, 'ordinal', 'letters', 'B0'],
  ] as Array<[number, OctaveStyle, NoteNameStyle, string]>)('%i, %s, %s is %s', (pitch, octaves, style, text) => {
    expect(noteNameWithOctave(pitch, octaves, style)).toBe(text);
  });

  it('defaults to scientific octaves and letters', () => {
    expect(noteNameWithOctave(72)).toBe('C5');
  });
});

describe('chordSuffix', () => {
  it.each([
    ['major', 'standard', 'M'],
    ['minor', 'standard', 'm'],
    ['diminished', 'standard', '°'],
    ['major', 'words', 'maj'],
    ['diminished', 'words', 'dim'],
    ['major', 'uk', 'Б'],
    ['minor', 'uk', 'М'],
    ['diminished', 'uk', 'Зм'],
    ['minor', 'uk-words', 'мін'],
    ['diminished', 'uk-words', 'зм'],
    ['seventh', 'uk-words', '7'],
    ['diminished', 'letters', '°'],
    ['minor', 'constructor', 'm'],
  ] as Array<['major' | 'minor' | 'seventh' | 'diminished', ChordStyle, string]>)(
    '%s in %s is %s',
    (role, style, text) => {
      expect(chordSuffix(role, style)).toBe(text);
    },
  );

  it('uses the standard style by default', () => {
    expect(chordSuffix('seventh')).toBe('7');
  });
});

describe('localizedName', () => {
  const stradella = { uk: 'Готова', en: 'Stradella' };
  const soft = { en: 'Soft (4\u2032)' };

  it.each([
    ['own entry', stradella, 'uk', 'Готова'],
    ['translation of the English text', stradella, 'de', 'Standardbass'],
    ['English itself', stradella, 'en', 'Stradella'],
    ['translation with a prime', soft, 'cs', 'Jemný (4′)'],
    ['translation for pt-BR', { en: 'Piano accordion' }, 'pt-BR', 'Acordeão de teclado'],
    ['English for a language without a translation', stradella, 'ja', 'Stradella'],
    ['English when the text is not a built-in name', { uk: 'Моя', en: 'Mine' }, 'de', 'Mine'],
    ['the only entry', { fr: 'Accordéon' }, 'de', 'Accordéon'],
    ['the first entry in stored order', { it: 'Primo', fr: 'Second' }, 'de', 'Primo'],
    ['an empty own entry', { de: '', en: 'Stradella' }, 'de', ''],
    ['past a null own entry', { de: null, en: 'Stradella' }, 'de', 'Standardbass'],
    ['past a null English entry', { en: null, fr: 'Basse' }, 'de', 'Basse'],
    ['the empty text for an empty record', {}, 'de', ''],
    ['no translation for an entry named like a member', { en: 'constructor' }, 'de', 'constructor'],
    ['no own entry for a member name', { en: 'Keyboard' }, 'toString', 'Keyboard'],
  ] as Array<[string, NameRecord, string, string]>)('gives the %s', (_case, name, language, text) => {
    expect(localizedName(name, language)).toBe(text);
  });

  it('gives the empty text for a missing record', () => {
    expect(localizedName(undefined, 'en')).toBe('');
    expect(localizedName(null, 'uk')).toBe('');
  });

  it('takes the first entry in document order from a file', () => {
    expect(localizedName(parseJson('{"x-1":"first","12":"second"}') as NameRecord, 'de')).toBe('first');
  });

  it('has a translation of every built-in name, and only of those, in the ten other languages', () => {
    const languages = ['pl', 'de', 'fr', 'it', 'es', 'pt-BR', 'sl', 'sr', 'cs', 'fi'];
    const english = new Set<string>();
    for (const build of Object.values(builtInInstruments)) {
      const i = build();
      const registers = registersOf(i);
      const records = [i, ...i.rightHand.modes, ...i.leftHand.modes, ...registers.right, ...registers.left];
      for (const { name } of records) {
        expect(Object.keys(name)).toEqual(['uk', 'en']);
        english.add(name.en!);
      }
    }
    expect(new Set(Object.keys(nameTranslations))).toEqual(english);
    for (const key of english) expect(Object.keys(nameTranslations[key]!)).toEqual(languages);
  });
});
