// The music font and the glyphs the staff draws with it. The font follows the SMuFL
// conventions: set at four staff spaces to the em, a glyph drawn at a point has its
// staff position there. It is an embedded asset of the program, loaded once per run.
import licenceUrl from '@vexflow-fonts/leland/LICENSE.txt?url';
import fontUrl from '@vexflow-fonts/leland/leland.otf?url';

export const musicFontFamily = 'Leland';
export const musicFontUrl: string = fontUrl;
export const musicFontLicenceUrl: string = licenceUrl;

/** The canvas font string of the music font for a staff space in pixels. */
export function musicFont(space: number): string {
  return `${4 * space}px ${musicFontFamily}`;
}

export const musicGlyphs = {
  gClef: '\uE050',
  fClef: '\uE062',
  whole: '\uE0A2',
  half: '\uE0A3',
  black: '\uE0A4',
  dot: '\uE1E7',
  parenLeft: '\uE0F5',
  parenRight: '\uE0F6',
  sharp: '\uE262',
  flat: '\uE260',
  natural: '\uE261',
} as const;

export interface AccidentalGlyph {
  glyph: string;
  /** Advance in staff spaces. */
  width: number;
}

/** By alteration; an alteration without an entry has no sign. */
export const accidentalGlyphs: Readonly<Record<number, AccidentalGlyph>> = {
  1: { glyph: musicGlyphs.sharp, width: 0.976 },
  [-1]: { glyph: musicGlyphs.flat, width: 0.812 },
  0: { glyph: musicGlyphs.natural, width: 0.684 },
};

/** By note value: whole, half, quarter, eighth, sixteenth, thirty-second. */
export const restGlyphs: Readonly<Record<number, string>> = {
  4: '\uE4E3',
  2: '\uE4E4',
  1: '\uE4E5',
  0.5: '\uE4E6',
  0.25: '\uE4E7',
  0.125: '\uE4E8',
};

export const flagGlyphs: Readonly<Record<'up' | 'down', Readonly<Record<number, string>>>> = {
  up: { 0.5: '\uE240', 0.25: '\uE242', 0.125: '\uE244' },
  down: { 0.5: '\uE241', 0.25: '\uE243', 0.125: '\uE245' },
};

export const articulationGlyphs = {
  staccatoAbove: '\uE4A2',
  staccatoBelow: '\uE4A3',
  accentAbove: '\uE4A0',
  accentBelow: '\uE4A1',
} as const;

export const dynamicGlyphs: Readonly<Record<string, string>> = { p: '\uE520', m: '\uE521', f: '\uE522' };

/** Treble-staff steps of the signs of a key, in order (F5 C5 G5 … / B4 E5 A4 …); the bass staff is 14 lower. */
export const sharpSteps: readonly number[] = [38, 35, 39, 36, 33, 37, 34];
export const flatSteps: readonly number[] = [34, 37, 33, 36, 32, 35, 31];

export function restGlyph(value: number): string {
  return restGlyphs[value] ?? restGlyphs[0.125]!;
}

/** A value without a flag of its own takes the thirty-second's, in the stem's direction. */
export function flagGlyph(value: number, stemUp: boolean): string {
  const flags = flagGlyphs[stemUp ? 'up' : 'down'];
  return flags[value] ?? flags[0.125]!;
}

/** A whole number in time-signature digits; a fraction, which no digit glyph can write, gives nothing. */
export function timeSignatureDigits(n: number): string {
  if (!Number.isInteger(n) || n < 0) return '';
  let digits = '';
  for (const c of String(n)) digits += String.fromCharCode(0xe080 + c.charCodeAt(0) - 48);
  return digits;
}

/** A dynamic mark's letters as glyphs; letters other than p, m and f are left out. */
export function dynamicText(mark: string): string {
  let text = '';
  for (const letter of mark) text += dynamicGlyphs[letter] ?? '';
  return text;
}

let loading: Promise<boolean> | undefined;

/**
 * Loads the face once per run and adds it to the document's fonts. Every call gets the
 * same completion, which settles with whether the face loaded: a failure is not
 * reported and not retried, and the staff keeps drawing without glyphs.
 */
export function loadMusicFont(url: string): Promise<boolean> {
  loading ??= loadFace(url);
  return loading;
}

async function loadFace(url: string): Promise<boolean> {
  try {
    const face = new FontFace(musicFontFamily, `url("${url}")`);
    await face.load();
    document.fonts.add(face);
    return true;
  } catch {
    return false;
  }
}

/** Whether the document holds the music font's face, loaded. */
export function musicFontLoaded(): boolean {
  for (const face of document.fonts) {
    if (face.status === 'loaded' && face.family.replace(/["']/g, '') === musicFontFamily) return true;
  }
  return false;
}
