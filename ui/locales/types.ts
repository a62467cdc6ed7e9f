// The shape of a message table, taken from the English one: every other table carries the
// same keys, so a missing or misspelt key is a type error where the table is written.
import type en from './en';

/** The CLDR cardinal plural categories, as the suffixes of a plural family's keys. */
export const PLURAL_CATEGORIES = ['one', 'two', 'few', 'many', 'other'] as const;
export type PluralCategory = (typeof PLURAL_CATEGORIES)[number];

/** Message key to text; `error` holds the texts of the piece reader's error codes. */
export interface MessageTable {
  readonly [key: string]: string | { readonly [code: string]: string };
}

type English = typeof en;
type FamilyOf<K> = K extends `${infer F}_${PluralCategory}` ? F : never;
type PluralKey = Extract<keyof English, `${string}_${PluralCategory}`>;
type Family = FamilyOf<PluralKey>;
type PlainKey = Exclude<keyof English, PluralKey | 'error'>;

/** A table of another language: the English keys, with its own plural categories. */
export type Translation = { readonly [K in PlainKey]: string } & {
  readonly error: { readonly [K in keyof English['error']]: string };
} & { readonly [K in `${Family}_${PluralCategory}`]?: string };

/** What `translate` takes: a message, a plural family's name, or "error." and a code. */
// eslint-disable-next-line @typescript-eslint/no-redundant-type-constituents -- `& string` keeps number keys out of the template
export type MessageKey = PlainKey | Family | `error.${keyof English['error'] & string}`;
