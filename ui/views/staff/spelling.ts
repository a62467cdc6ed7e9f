// Keys as signed counts of fifths, the key of a piece that names none, and the
// spelling of MIDI pitches as a staff letter with an alteration. Pure functions;
// every pitch-class step goes through a non-negative modulo so that C♭, B♯ and
// pitches below 0 land on the right letter.
import { positiveMod } from '../../model/instrument';
import type { KeySignature } from '../../model/documents';
import { lastAtOrBefore } from '../../model/tempo';

/** Semitones above C of the letters C D E F G A B (numbered 0..6). */
export const letterSemitones: readonly number[] = [0, 2, 4, 5, 7, 9, 11];

/** The letters a key signature sharpens, in order: F C G D A E B. */
export const sharpOrder: readonly number[] = [3, 0, 4, 1, 5, 2, 6];

/** The letters a key signature flattens, in order: B E A D G C F. */
export const flatOrder: readonly number[] = [6, 2, 5, 1, 4, 0, 3];

/** Probe-tone weights of the twelve degrees above the tonic (Krumhansl–Kessler). */
export const majorProfile: readonly number[] = [6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88];
export const minorProfile: readonly number[] = [6.33, 2.68, 3.52, 5.38, 2.6, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17];

/** A written note: letter 0..6 (C..B), alteration −1, 0 or +1, diatonic step 7 × octave + letter. */
export interface Spelling {
  letter: number;
  alteration: number;
  step: number;
}

/** What the key estimate reads of a note. */
export interface KeyEvidence {
  pitches: readonly number[];
  dur: number;
}

/** The major key on a tonic pitch class, in fifths from −5 to +6. */
export function majorKeyFifths(tonic: number): number {
  const fifths = positiveMod(7 * tonic, 12);
  return fifths > 6 ? fifths - 12 : fifths;
}

/** Pearson correlation of the weights with a profile turned onto a tonic; 0 without variance. */
function correlation(weights: readonly number[], profile: readonly number[], tonic: number): number {
  let weightMean = 0;
  let profileMean = 0;
  for (let c = 0; c < 12; c++) {
    weightMean += weights[c]!;
    profileMean += profile[c]!;
  }
  weightMean /= 12;
  profileMean /= 12;
  let product = 0;
  let weightSquares = 0;
  let profileSquares = 0;
  for (let c = 0; c < 12; c++) {
    const w = weights[c]! - weightMean;
    const p = profile[positiveMod(c - tonic, 12)]! - profileMean;
    product += w * p;
    weightSquares += w * w;
    profileSquares += p * p;
  }
  const spread = Math.sqrt(weightSquares * profileSquares);
  return spread > 0 ? product / spread : 0;
}

/**
 * The key, in fifths, whose profile correlates best with how long each pitch class
 * sounds; minor keys answer with their relative major. Ties go to the first
 * candidate in the order major 0, minor 0, major 1, …; no sounding notes give 0.
 */
export function estimateKey(notes: readonly KeyEvidence[]): number {
  const weights: number[] = new Array<number>(12).fill(0);
  // Indexed: this runs once per piece, over every note, mostly before the engine optimises it.
  for (let n = 0; n < notes.length; n++) {
    const note = notes[n]!;
    for (let p = 0; p < note.pitches.length; p++) {
      const c = positiveMod(note.pitches[p]!, 12);
      weights[c] = weights[c]! + note.dur;
    }
  }
  if (!weights.some((w) => w > 0)) return 0;
  let best = -Infinity;
  let fifths = 0;
  for (let tonic = 0; tonic < 12; tonic++) {
    const major = correlation(weights, majorProfile, tonic);
    if (major > best) {
      best = major;
      fifths = majorKeyFifths(tonic);
    }
    const minor = correlation(weights, minorProfile, tonic);
    if (minor > best) {
      best = minor;
      fifths = majorKeyFifths(tonic + 3);
    }
  }
  return fifths;
}

/** The alteration the key gives each letter C..B; beyond seven signs every letter is altered. */
export function keyAlterations(fifths: number): number[] {
  const alterations = [0, 0, 0, 0, 0, 0, 0];
  const order = fifths > 0 ? sharpOrder : flatOrder;
  const sign = fifths > 0 ? 1 : -1;
  const count = Math.min(7, Math.abs(fifths));
  for (let n = 0; n < count; n++) alterations[order[n]!] = sign;
  return alterations;
}

/** The alterations of the keys −7..+7, made once: spelling runs for every written note. */
const alterationsByKey: ReadonlyMap<number, readonly number[]> = new Map(
  Array.from({ length: 15 }, (_, i) => [i - 7, keyAlterations(i - 7)]),
);

function alterationsOf(fifths: number): readonly number[] {
  return alterationsByKey.get(fifths) ?? keyAlterations(fifths);
}

function spelled(pitch: number, letter: number, alteration: number, into: Spelling): Spelling {
  const octave = Math.floor((pitch - alteration - letterSemitones[letter]!) / 12) - 1;
  into.letter = letter;
  into.alteration = alteration;
  into.step = 7 * octave + letter;
  return into;
}

const fresh = (): Spelling => ({ letter: 0, alteration: 0, step: 0 });

/** The natural letter on a pitch class, or −1 when the class lies between two letters. */
function naturalLetter(pitchClass: number): number {
  return letterSemitones.indexOf(pitchClass);
}

/**
 * Spells a pitch as the key does: a scale note takes the key's letter (E♯ in F♯
 * major, C♭ in G♭ major); any other note is natural when it can be, else a flat in a
 * flat key and a sharp otherwise. The answer is written into `into` when given (the
 * staff spells every head of a long piece; a record for each would be garbage).
 */
export function spellInKey(pitch: number, fifths: number, into: Spelling = fresh()): Spelling {
  const pitchClass = positiveMod(pitch, 12);
  const alterations = alterationsOf(fifths);
  for (let letter = 0; letter < 7; letter++) {
    const alteration = alterations[letter]!;
    if (positiveMod(letterSemitones[letter]! + alteration, 12) === pitchClass) {
      return spelled(pitch, letter, alteration, into);
    }
  }
  const natural = naturalLetter(pitchClass);
  if (natural >= 0) return spelled(pitch, natural, 0, into);
  if (fifths < 0) return spelled(pitch, naturalLetter(positiveMod(pitchClass + 1, 12)), -1, into);
  return spelled(pitch, naturalLetter(positiveMod(pitchClass - 1, 12)), 1, into);
}

/**
 * Spells a pitch with the alteration the score asks for when a natural letter lies
 * that far from it; otherwise (no request, one that cannot be met, or one outside
 * −1..+1, which no sign could show) as the key spells it.
 */
export function spellWithAlter(
  pitch: number,
  fifths: number,
  alter?: number | null,
  into: Spelling = fresh(),
): Spelling {
  if (alter !== -1 && alter !== 0 && alter !== 1) return spellInKey(pitch, fifths, into);
  const letter = naturalLetter(positiveMod(pitch - alter, 12));
  return letter >= 0 ? spelled(pitch, letter, alter, into) : spellInKey(pitch, fifths, into);
}

/** The key in force at a tick: the last entry at or before it, as the list is stored, else the fallback. */
export function keyAt(keys: readonly KeySignature[], fallback: number, tick: number): number {
  const i = lastAtOrBefore(keys, tick, (k) => k.tick);
  return i >= 0 ? keys[i]!.fifths : fallback;
}
