// Every table against the English one: the same messages, each language's own plural forms,
// the same placeholders, and the names that stand as they are in every language.
import { describe, expect, it } from 'vitest';

import { languageNames, loadMessageTable } from '.';
import en from './en';
import { messageTables } from './testing/message-tables';
import { pluralCategories as categories } from './testing/plural-categories';
import { type MessageTable, PLURAL_CATEGORIES } from './types';

const names: Record<string, string> = {
  uk: 'Українська',
  en: 'English',
  cs: 'Čeština',
  de: 'Deutsch',
  es: 'Español',
  fi: 'Suomi',
  fr: 'Français',
  it: 'Italiano',
  pl: 'Polski',
  'pt-BR': 'Português (Brasil)',
  sl: 'Slovenščina',
  sr: 'Srpski',
};

const PLURAL = new RegExp(`^(.+)_(${PLURAL_CATEGORIES.join('|')})$`);

/** Every text of a table by its full key ("error.not-zip"). */
function texts(table: MessageTable): Map<string, string> {
  const found = new Map<string, string>();
  for (const [key, value] of Object.entries(table)) {
    if (typeof value === 'string') found.set(key, value);
    else for (const [code, text] of Object.entries(value)) found.set(`${key}.${code}`, text);
  }
  return found;
}

/** The table's plain messages, and its plural families with their categories. */
function shape(table: MessageTable) {
  const plain = new Map<string, string>();
  const families = new Map<string, Map<string, string>>();
  for (const [key, text] of texts(table)) {
    const plural = PLURAL.exec(key);
    if (!plural) plain.set(key, text);
    else families.set(plural[1]!, (families.get(plural[1]!) ?? new Map()).set(plural[2]!, text));
  }
  return { plain, families };
}

const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

const english = shape(en);
const codes = Object.keys(messageTables);

describe('the message tables', () => {
  it('are the twelve languages under their own names', () => {
    expect(codes.sort()).toEqual(Object.keys(names).sort());
    for (const code of codes) expect(messageTables[code]!.languageName, code).toBe(names[code]);
  });

  it('are each listed under their own name before they are fetched, and fetched as written', async () => {
    expect(languageNames).toEqual(names);
    for (const code of codes) expect(await loadMessageTable(code), code).toBe(messageTables[code]);
    await expect(loadMessageTable('EN')).rejects.toThrow('no message table for "EN"');
    await expect(loadMessageTable('toString')).rejects.toThrow('no message table');
  });

  it.each(Object.keys(categories))('%s: the plural rules give exactly the categories its table needs', (code) => {
    const ruled = new Intl.PluralRules(code).resolvedOptions().pluralCategories;
    expect([...ruled].sort()).toEqual([...categories[code]!].sort());
  });

  it.each(codes)('%s has every English message and nothing else', (code) => {
    const { plain, families } = shape(messageTables[code]!);
    expect([...plain.keys()].sort()).toEqual([...english.plain.keys()].sort());
    expect([...families.keys()].sort()).toEqual([...english.families.keys()].sort());
    for (const [key, text] of plain) expect(text.trim(), `${code} ${key}`).not.toBe('');
  });

  it.each(codes)('%s has its own plural forms of every family, all one text', (code) => {
    for (const [family, forms] of shape(messageTables[code]!).families) {
      expect([...forms.keys()].sort(), `${code} ${family}`).toEqual([...categories[code]!].sort());
      expect(new Set(forms.values()).size, `${code} ${family}`).toBe(1);
    }
  });

  it.each(codes)('%s keeps the placeholders of every English message', (code) => {
    const { plain, families } = shape(messageTables[code]!);
    for (const [key, text] of plain)
      expect(placeholders(text), `${code} ${key}`).toEqual(placeholders(english.plain.get(key)!));
    for (const [family, forms] of families) {
      const wanted = placeholders(english.families.get(family)!.get('other')!);
      for (const [category, text] of forms) expect(placeholders(text), `${code} ${family}_${category}`).toEqual(wanted);
    }
  });

  it.each(codes.filter((c) => c !== 'en'))('%s is a translation, with the names that stay as they are', (code) => {
    const own = texts(messageTables[code]!);
    const english = texts(en);
    // Chord symbols, note letters and a few international words may stand as in English; most texts may not.
    const same = [...own].filter(([key, text]) => english.get(key) === text).length;
    expect(same / own.size, code).toBeLessThan(0.2);
    for (const [key, text] of english) {
      for (const name of ['.velp', 'Velmora Editor', 'Leland (MuseScore), SIL Open Font License 1.1.']) {
        if (text.includes(name)) expect(own.get(key), `${code} ${key}`).toContain(name);
      }
    }
    expect(own.get('appTitle')).toBe(code === 'uk' ? 'Велмора-плеєр' : 'Velmora Player');
  });
});
