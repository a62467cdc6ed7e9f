// The interface's language: which of the message tables is in force, how a message key
// becomes a text (plural forms, placeholders, English as the fallback), and a piece's own
// texts in that language. Only English and the language in force are fetched.
import { useEffect, useState } from 'preact/hooks';

import { englishTable, languageNames, loadMessageTable } from '../locales';
import type { MessageKey, MessageTable } from '../locales/types';
import { memberOrder } from '../model/json';
import { type TextStorage, pageStorage, readText, writeText } from './local-store';

export type { MessageKey } from '../locales/types';

export const LANGUAGE_KEY = 'velmora-player.lang';
const FALLBACK = 'en';

type MessageTables = Readonly<Record<string, MessageTable>>;

export interface Language {
  readonly code: string;
  /** The language's own name. */
  readonly name: string;
}

// Ukrainian first, English second, the others by code.
const rank = (code: string) => (code === 'uk' ? 0 : code === 'en' ? 1 : 2);

/** The languages of the interface, in the order the language choice lists them. */
export const languages: readonly Language[] = Object.keys(languageNames)
  .sort((a, b) => rank(a) - rank(b) || (a < b ? -1 : a > b ? 1 : 0))
  .map((code) => ({ code, name: languageNames[code]! }));

const isListed = (code: string) => Object.hasOwn(languageNames, code);

/** The tables fetched so far; a language whose table could not be had speaks English. */
const fetched: Record<string, MessageTable> = { [FALLBACK]: englishTable };

async function fetchTable(code: string): Promise<void> {
  if (Object.hasOwn(fetched, code)) return;
  try {
    fetched[code] = await loadMessageTable(code);
  } catch {
    // Every message then falls back to English; the next choice of the language tries again.
  }
}

/** The user's preferred languages as the web view reports them, most preferred first. */
function preferredLanguages(): readonly string[] {
  const nav = globalThis.navigator as Navigator | undefined;
  if (nav?.languages && nav.languages.length > 0) return nav.languages;
  return nav?.language ? [nav.language] : [];
}

const primary = (tag: string) => tag.split('-')[0]!;

function matchPreferred(tag: string): string | undefined {
  const wanted = tag.toLowerCase();
  if (wanted === '') return undefined;
  return (
    languages.find(({ code }) => code.toLowerCase() === wanted)?.code ??
    languages.find(({ code }) => primary(code.toLowerCase()) === primary(wanted))?.code
  );
}

/** The language to start in: the stored choice when it is exactly a listed code, else the best preferred one, else English. */
export function detectLanguage(
  storage: TextStorage | undefined = pageStorage(),
  preferred: readonly string[] = preferredLanguages(),
): string {
  const stored = readText(LANGUAGE_KEY, storage);
  if (stored !== null && isListed(stored)) return stored;
  for (const tag of preferred) {
    const code = matchPreferred(tag);
    if (code !== undefined) return code;
  }
  return FALLBACK;
}

let current = FALLBACK;
// The latest choice: a table fetched for an earlier one that arrives later changes nothing.
let chosen = FALLBACK;
const listeners = new Set<(code: string) => void>();

function showLanguage(code: string): void {
  if (typeof document !== 'undefined') document.documentElement.lang = code;
}

/** The language in force. */
export function currentLanguage(): string {
  return current;
}

/**
 * Chooses the start-up language, fetches its table and marks the document with it; awaited
 * once, before the first render, so the first frame already speaks it.
 */
export async function startLocalisation(storage: TextStorage | undefined = pageStorage()): Promise<void> {
  const code = detectLanguage(storage);
  chosen = code;
  await fetchTable(code);
  if (chosen !== code) return;
  current = code;
  showLanguage(code);
}

/**
 * Switches to a listed language once its table is in, and remembers it; a code that is not
 * listed is ignored, and so is a choice overtaken by a later one before its table came.
 */
export async function setLanguage(code: string, storage: TextStorage | undefined = pageStorage()): Promise<void> {
  if (!isListed(code)) return;
  chosen = code;
  await fetchTable(code);
  if (chosen !== code) return;
  current = code;
  showLanguage(code);
  writeText(LANGUAGE_KEY, code, storage);
  for (const listener of [...listeners]) listener(code);
}

/** Calls `listener` after every change of language; answers the function that stops it. */
export function subscribeLanguage(listener: (code: string) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The language in force; the component renders again when it changes. */
export function useLanguage(): string {
  const [code, setCode] = useState(current);
  useEffect(() => {
    setCode(current);
    return subscribeLanguage(setCode);
  }, []);
  return code;
}

const pluralRules = new Map<string, Intl.PluralRules>();

function pluralCategory(code: string, count: number): string {
  let rules = pluralRules.get(code);
  if (!rules) {
    rules = new Intl.PluralRules(code);
    pluralRules.set(code, rules);
  }
  return rules.select(count);
}

// "error.not-zip" is the entry "not-zip" of the group `error`.
function lookup(table: MessageTable | undefined, key: string): string | undefined {
  if (!table) return undefined;
  const dot = key.indexOf('.');
  const entry = dot < 0 ? table[key] : table[key.slice(0, dot)];
  if (dot < 0) return typeof entry === 'string' ? entry : undefined;
  if (typeof entry !== 'object' || !Object.hasOwn(entry, key.slice(dot + 1))) return undefined;
  const text = entry[key.slice(dot + 1)];
  return typeof text === 'string' ? text : undefined;
}

function textIn(tables: MessageTables, code: string, key: string, count: number | undefined): string | undefined {
  const table = tables[code];
  if (count !== undefined) {
    const plural = lookup(table, `${key}_${pluralCategory(code, count)}`);
    if (plural !== undefined) return plural;
  }
  return lookup(table, key);
}

/**
 * The text of `key` in the language `code` of `tables`, else in English, else the key itself,
 * with every "{{name}}" filled from `values`. A numeric `count` also picks the plural form by
 * the language's own rules. Values go in unchanged: the result is text, never markup.
 */
export function formatMessage(tables: MessageTables, code: string, key: string, values?: object): string {
  const named = (values ?? {}) as Record<string, unknown>;
  const count = typeof named.count === 'number' ? named.count : undefined;
  const text = textIn(tables, code, key, count) ?? textIn(tables, FALLBACK, key, count) ?? key;
  return text.replace(/\{\{(\w+)\}\}/g, (placeholder, name: string) =>
    // eslint-disable-next-line @typescript-eslint/no-base-to-string -- callers pass numbers and text
    Object.hasOwn(named, name) && named[name] !== undefined ? String(named[name]) : placeholder,
  );
}

/** The text of a message in the current language (see `formatMessage`). */
export function translate(key: MessageKey, values?: object): string {
  return formatMessage(fetched, current, key, values);
}

/** A piece's text in the language: its own entry, else English, else its first entry, else empty. */
export function localText(map: Readonly<Record<string, string>> | null | undefined, code: string): string {
  if (!map) return '';
  const entry = (key: string) => (Object.hasOwn(map, key) && typeof map[key] === 'string' ? map[key] : undefined);
  const first = memberOrder(map).find((key) => entry(key) !== undefined);
  return entry(code) ?? entry(FALLBACK) ?? (first === undefined ? '' : map[first]!);
}
