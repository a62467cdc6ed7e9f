// What the staff writes for a button press. A single note is written as it sounds; a
// Stradella bass or chord button sounds pitch classes over several octaves, so it is
// written in one octave chosen for the bass staff: basses from G2, chord tones from G3.
import { pitchAtOrAbove, positiveMod } from '../../model/instrument';
import type { Sound } from '../../model/types';
import type { ChordType } from './chord-labels';

const lowestBass = 43;
const lowestChordTone = 55;

/** Each pitch class of the sound at its lowest pitch from G3 up, without repeats, ascending. */
export function chordTones(pitches: readonly number[]): number[] {
  const tones: number[] = [];
  for (const p of pitches) {
    const tone = pitchAtOrAbove(positiveMod(p, 12), lowestChordTone);
    if (!tones.includes(tone)) tones.push(tone);
  }
  return tones.sort((a, b) => a - b);
}

/** The Stradella chord a sound plays, when it is one. */
export function chordTypeOf(sound: Sound | undefined): ChordType | undefined {
  if (sound === undefined || sound.match !== 'pitchClass' || sound.root === undefined) return undefined;
  const role = sound.role;
  return role === 'major' || role === 'minor' || role === 'seventh' || role === 'diminished' ? role : undefined;
}

/** What every press of a bass or chord button writes when the score names nothing; none for a single note. */
export function soundWriting(sound: Sound): number[] | undefined {
  if (sound.match !== 'pitchClass' || sound.root === undefined) return undefined;
  if (sound.role === 'bass' || sound.role === 'counterbass') return [pitchAtOrAbove(sound.root, lowestBass)];
  return chordTones(sound.pitches);
}

/** A chord written as its root alone. */
export function chordRoot(root: number): number {
  return pitchAtOrAbove(positiveMod(root, 12), lowestChordTone);
}
