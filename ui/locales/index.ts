// The message tables by language code. English, the fallback of every other table, is part of
// the start script; each other table is a chunk of its own, fetched when its language is chosen.
import en from './en';
import type { MessageTable } from './types';

export { en as englishTable };

/** Each language's own name (its table's `languageName`), for listing it before its table is in. */
export const languageNames: Readonly<Record<string, string>> = {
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

type TableModule = Promise<{ readonly default: MessageTable }>;

const loaders: Readonly<Record<string, () => TableModule>> = {
  uk: () => import('./uk'),
  en: () => Promise.resolve({ default: en }),
  cs: () => import('./cs'),
  de: () => import('./de'),
  es: () => import('./es'),
  fi: () => import('./fi'),
  fr: () => import('./fr'),
  it: () => import('./it'),
  pl: () => import('./pl'),
  'pt-BR': () => import('./pt-BR'),
  sl: () => import('./sl'),
  sr: () => import('./sr'),
};

/** The message table of a listed language code. */
export async function loadMessageTable(code: string): Promise<MessageTable> {
  const loader = Object.hasOwn(loaders, code) ? loaders[code] : undefined;
  if (loader === undefined) throw new Error(`no message table for "${code}"`);
  return (await loader()).default;
}
