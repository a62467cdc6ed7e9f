import { afterEach, describe, expect, it } from 'vitest';

import { messageTables } from '../locales/testing/message-tables';
import { pluralCategories } from '../locales/testing/plural-categories';
import { parseJson } from '../model/json';
import {
  LANGUAGE_KEY,
  type MessageKey,
  currentLanguage,
  detectLanguage,
  formatMessage,
  languages,
  localText,
  setLanguage,
  startLocalisation,
  subscribeLanguage,
  translate,
} from './i18n';
import { MemoryStorage, refusingStorage } from './testing/memory-storage';

const stored = (code?: string) => new MemoryStorage(code === undefined ? {} : { [LANGUAGE_KEY]: code });

afterEach(() => setLanguage('en', stored()));

describe('the language at start', () => {
  it.each([
    ['a stored listed code', 'de', ['uk'], 'de'],
    ['a stored code in other letter case', 'EN', ['fr-CA'], 'fr'],
    ['a stored code that is not listed', 'pt-br', ['nb-NO'], 'en'],
    ['a language listed only for another region', undefined, ['pt-PT', 'de'], 'pt-BR'],
    ['a language by its bare code', undefined, ['pt'], 'pt-BR'],
    ['a tag with a script and a region', undefined, ['sr-Latn-RS'], 'sr'],
    ['English in other letter case', undefined, ['EN-gb'], 'en'],
    ['the first preferred language that is listed', undefined, ['zh-CN', 'sl-SI', 'de'], 'sl'],
    ['an unlisted language alone', undefined, ['nb-NO'], 'en'],
    ['an empty entry', undefined, ['', 'uk-UA'], 'uk'],
    ['no preferred language', undefined, [], 'en'],
  ])('%s', (_, code, preferred, expected) => {
    expect(detectLanguage(stored(code), preferred)).toBe(expected);
  });

  it('goes on with the preferred languages when storage refuses access', () => {
    expect(detectLanguage(refusingStorage, ['it-CH'])).toBe('it');
  });
});

describe('starting in a language', () => {
  it.each([
    ['a stored language', 'uk', 'uk', 'Велмора-плеєр'],
    ['English when nothing is stored', undefined, 'en', 'Velmora Player'],
  ])('speaks %s as soon as it has started, before anything is drawn', async (_, code, expected, title) => {
    await startLocalisation(stored(code));
    expect(currentLanguage()).toBe(expected);
    expect(translate('appTitle')).toBe(title);
  });
});

describe('choosing a language', () => {
  it('stores a listed code, switches every text to it and tells the listeners', async () => {
    const storage = stored();
    const heard: string[] = [];
    const stop = subscribeLanguage((code) => heard.push(code));
    await setLanguage('de', storage);
    stop();
    expect(storage.getItem(LANGUAGE_KEY)).toBe('de');
    expect(heard).toEqual(['de']);
    expect(currentLanguage()).toBe('de');
    expect(translate('settings')).toBe('Einstellungen');
    expect(translate('immersiveDelay', { count: 3 })).toBe('Verzögerung vor dem Spielen: 3 s');
  });

  it('ignores a code that is not listed', async () => {
    const storage = stored();
    await setLanguage('xx', storage);
    await setLanguage('EN', storage);
    expect(currentLanguage()).toBe('en');
    expect(storage.getItem(LANGUAGE_KEY)).toBeNull();
  });

  it('still switches when storage refuses to keep it', async () => {
    await setLanguage('uk', refusingStorage);
    expect(currentLanguage()).toBe('uk');
    expect(translate('appTitle')).toBe('Велмора-плеєр');
  });

  it('keeps the language in force until the chosen one is in, and only the latest choice', async () => {
    const storage = stored();
    const heard: string[] = [];
    const stop = subscribeLanguage((code) => heard.push(code));
    const french = setLanguage('fr', storage);
    const polish = setLanguage('pl', storage);
    expect(currentLanguage()).toBe('en');
    expect(translate('settings')).toBe('Settings');
    await Promise.all([french, polish]);
    stop();
    expect(heard).toEqual(['pl']);
    expect(currentLanguage()).toBe('pl');
    expect(storage.getItem(LANGUAGE_KEY)).toBe('pl');
    expect(translate('settings')).toBe(messageTables.pl!.settings);
  });

  it('lists every language under its own name, Ukrainian and English first, then by code', () => {
    expect(languages).toEqual([
      { code: 'uk', name: 'Українська' },
      { code: 'en', name: 'English' },
      { code: 'cs', name: 'Čeština' },
      { code: 'de', name: 'Deutsch' },
      { code: 'es', name: 'Español' },
      { code: 'fi', name: 'Suomi' },
      { code: 'fr', name: 'Français' },
      { code: 'it', name: 'Italiano' },
      { code: 'pl', name: 'Polski' },
      { code: 'pt-BR', name: 'Português (Brasil)' },
      { code: 'sl', name: 'Slovenščina' },
      { code: 'sr', name: 'Srpski' },
    ]);
  });
});

describe('plural forms', () => {
  // A table whose forms tell which category was chosen; German has no family of its own.
  const tables: Record<string, Record<string, string>> = Object.fromEntries(
    Object.entries(pluralCategories).map(([code, forms]) => [
      code,
      Object.fromEntries(forms.map((form) => [`delay_${form}`, `${form}: {{count}}`])),
    ]),
  );
  tables.de = {};

  it.each([
    ['en', 0, 'other: 0'],
    ['fr', 0, 'one: 0'],
    ['pt-BR', 0, 'one: 0'],
    ['pl', 0, 'many: 0'],
    ['uk', 0, 'many: 0'],
    ['sr', 0, 'other: 0'],
    ['sl', 0, 'other: 0'],
    ['sl', 2, 'two: 2'],
    ['sl', 3, 'few: 3'],
    ['sl', 101, 'one: 101'],
    ['cs', 2, 'few: 2'],
    ['cs', 1.5, 'many: 1.5'],
    ['uk', 1, 'one: 1'],
    ['uk', 22, 'few: 22'],
    ['uk', 11, 'many: 11'],
    ['pl', 22, 'few: 22'],
    ['pl', 12, 'many: 12'],
    ['sr', 21, 'one: 21'],
    ['fr', 1000000, 'many: 1000000'],
    ['es', 1, 'one: 1'],
    ['it', 5, 'other: 5'],
    ['de', 1, 'one: 1'],
    ['de', 5, 'other: 5'],
  ])('%s with count %d gives "%s"', (code, count, text) => {
    expect(formatMessage(tables, code, 'delay', { count })).toBe(text);
  });

  it('falls back to the English family by the English rules', () => {
    expect(formatMessage({ en: { d_one: 'en one', d_other: 'en other' }, uk: {} }, 'uk', 'd', { count: 1 })).toBe(
      'en one',
    );
    expect(formatMessage({ en: { d_one: 'en one', d_other: 'en other' }, uk: {} }, 'uk', 'd', { count: 0 })).toBe(
      'en other',
    );
  });

  it('uses the bare key when the language has no family for it', () => {
    expect(formatMessage({ en: { d: 'plain {{count}}' } }, 'en', 'd', { count: 4 })).toBe('plain 4');
    expect(formatMessage({ en: { d_other: 'other' } }, 'en', 'd', { count: '4' })).toBe('d');
  });

  it("prefers the language's own text over English, message by message", () => {
    const tables = { en: { a: 'A', b: 'B', error: { load: 'L' } }, fr: { a: 'à', error: {} } };
    expect(['a', 'b', 'error.load', 'c'].map((key) => formatMessage(tables, 'fr', key))).toEqual(['à', 'B', 'L', 'c']);
  });
});

describe('translate', () => {
  it.each<[MessageKey, object | undefined, string]>([
    ['settings', undefined, 'Settings'],
    ['immersiveDelay', { count: 1 }, 'Delay before playing: 1 s'],
    ['immersiveDelay', { count: 0 }, 'Delay before playing: 0 s'],
    ['error.not-zip', undefined, 'This is not an .velp file'],
    ['error.invalid', { count: 3 }, 'The file contains errors (3)'],
    ['bar', { bar: 12, beat: 3, seconds: 20.5 }, 'Bar 12, beat 3'],
    ['loopBars', { from: 2, to: 9 }, 'Loop: bars 2–9'],
    ['bar', { bar: 4 }, 'Bar 4, beat {{beat}}'],
    ['bar', { bar: 4, beat: undefined }, 'Bar 4, beat {{beat}}'],
    ['accountSignedIn', { email: '' }, 'Signed in as '],
    [
      'recordSaved',
      { where: '<img src=x onerror="alert(1)"> $& $1 {{where}}' },
      'Video saved: <img src=x onerror="alert(1)"> $& $1 {{where}}',
    ],
  ])('%s with %j', (key, values, text) => {
    expect(translate(key, values)).toBe(text);
  });

  it('answers the key itself when no table has it', () => {
    expect(translate('error.unheard-of' as MessageKey)).toBe('error.unheard-of');
    expect(translate('noSuchMessage' as MessageKey, { count: 2 })).toBe('noSuchMessage');
    expect(translate('error' as MessageKey)).toBe('error');
    expect(translate('error.toString' as MessageKey)).toBe('error.toString');
  });
});

describe('localText', () => {
  it.each<[string, Record<string, string> | null | undefined, string, string]>([
    ['its own entry', { uk: 'Ода', en: 'Ode' }, 'uk', 'Ода'],
    ['English without its own', { de: 'Ode', en: 'Ode to Joy' }, 'uk', 'Ode to Joy'],
    ['the first entry without English', { de: 'Freude', fr: 'Joie' }, 'uk', 'Freude'],
    [
      'the first entry in stored order',
      parseJson('{"x-1": "first", "12": "second"}') as Record<string, string>,
      'uk',
      'first',
    ],
    ['empty for an empty map', {}, 'uk', ''],
    ['empty without a map', undefined, 'en', ''],
    ['empty for null', null, 'en', ''],
  ])('gives %s', (_, map, code, text) => {
    expect(localText(map, code)).toBe(text);
  });
});
