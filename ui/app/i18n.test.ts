import { afterEach, describe, expect, it } from 'vitest';

import { parseJson } from '../model/json';
import {
  LANGUAGE_KEY,
  type MessageKey,
  currentLanguage,
  detectLanguage,
  languages,
  localText,
  setLanguage,
  subscribeLanguage,
  translate,
} from './i18n';
import { MemoryStorage, refusingStorage } from './testing/memory-storage';

const stored = (code?: string) => new MemoryStorage(code === undefined ? {} : { [LANGUAGE_KEY]: code });

afterEach(() => setLanguage('en', stored()));

describe('the language at start', () => {
  it.each([
    ['a stored listed code', 'en', ['uk'], 'en'],
    ['a stored code in other letter case', 'EN', ['nb-NO'], 'en'],
    ['English in other letter case', undefined, ['EN-gb'], 'en'],
    ['an unlisted language alone', undefined, ['nb-NO'], 'en'],
    ['an empty entry', undefined, [''], 'en'],
    ['no preferred language', undefined, [], 'en'],
  ])('%s', (_, code, preferred, expected) => {
    expect(detectLanguage(stored(code), preferred)).toBe(expected);
  });

  it('goes on with the preferred languages when storage refuses access', () => {
    expect(detectLanguage(refusingStorage, ['en-US'])).toBe('en');
  });
});

describe('choosing a language', () => {
  it('stores a listed code and tells the listeners', () => {
    const storage = stored();
    const heard: string[] = [];
    const stop = subscribeLanguage((code) => heard.push(code));
    setLanguage('en', storage);
    stop();
    expect(storage.getItem(LANGUAGE_KEY)).toBe('en');
    expect(heard).toEqual(['en']);
    expect(currentLanguage()).toBe('en');
  });

  it('ignores a code that is not listed', () => {
    const storage = stored();
    setLanguage('xx', storage);
    expect(currentLanguage()).toBe('en');
    expect(storage.getItem(LANGUAGE_KEY)).toBeNull();
  });

  it('still switches when storage refuses to keep it', () => {
    expect(() => setLanguage('en', refusingStorage)).not.toThrow();
  });

  it('lists every language under its own name, Ukrainian and English first, then by code', () => {
    const codes = languages.map((l) => l.code);
    const rest = codes.filter((c) => c !== 'uk' && c !== 'en');
    expect(codes.slice(0, codes.length - rest.length)).toEqual(['uk', 'en'].filter((c) => codes.includes(c)));
    expect(rest).toEqual([...rest].sort());
    expect(languages.find((l) => l.code === 'en')?.name).toBe('English');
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
    ['recordSaved', { where: '<img src=x onerror="alert(1)"> $& $1 {{where}}' }, 'Video saved: <img src=x onerror="alert(1)"> $& $1 {{where}}'],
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
    ['the first entry in stored order', parseJson('{"x-1": "first", "12": "second"}') as Record<string, string>, 'uk', 'first'],
    ['empty for an empty map', {}, 'uk', ''],
    ['empty without a map', undefined, 'en', ''],
    ['empty for null', null, 'en', ''],
  ])('gives %s', (_, map, code, text) => {
    expect(localText(map, code)).toBe(text);
  });
});
