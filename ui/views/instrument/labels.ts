// What a button or key says and whether it is drawn dark. Names come from the model;
// a naming style that is not one of the known names is read as the default, so a stray
// stored setting can never break the drawing.
import { positiveMod } from '../../model/instrument';
import { chordSuffix, musicNames, noteName, noteNameWithOctave } from '../../model/names';
import type { ChordRole, ChordStyle, NoteNameStyle, OctaveStyle } from '../../model/names';
import type { Button, Sound } from '../../model/types';
import { blackPitchClasses } from './geometry';

/** What the instrument writes on its buttons and keys. */
export type LabelMode = 'note' | 'finger' | 'none';

/** The naming styles of the labels. */
export interface NameStyles {
  octaves: OctaveStyle;
  names?: NoteNameStyle | undefined;
  chords?: ChordStyle | undefined;
}

const chordRoles: ReadonlySet<string> = new Set<ChordRole>(['major', 'minor', 'seventh', 'diminished']);

function noteStyle(names: NoteNameStyle | undefined): NoteNameStyle {
  return names !== undefined && Object.hasOwn(musicNames.notes, names) ? names : 'letters';
}

function chordStyle(chords: ChordStyle | undefined): ChordStyle {
  return chords !== undefined && Object.hasOwn(musicNames.chords, chords) ? chords : 'standard';
}

function octaveStyle(octaves: OctaveStyle | undefined): OctaveStyle {
  return octaves === 'ordinal' ? 'ordinal' : 'scientific';
}

/** The pitch that names and colours a sound: its first pitch, or its root for a pitch-class sound. */
function namingPitch(sound: Sound): number | undefined {
  const pitch = sound.match === 'exact' ? sound.pitches?.[0] : (sound.root ?? 0);
  return typeof pitch === 'number' && Number.isFinite(pitch) ? pitch : undefined;
}

export function buttonLabel(sound: Sound | undefined, styles: NameStyles): string {
  if (sound === undefined || sound === null) return '';
  const pitch = namingPitch(sound);
  if (pitch === undefined) return '';
  const names = noteStyle(styles.names);
  if (sound.match === 'exact') return noteNameWithOctave(pitch, octaveStyle(styles.octaves), names);
  if (sound.role === 'counterbass') return noteName(pitch, names).toLowerCase();
  if (chordRoles.has(sound.role)) return chordSuffix(sound.role as ChordRole, chordStyle(styles.chords));
  return noteName(pitch, names);
}

export function isDarkButton(button: Button, sound: Sound | undefined): boolean {
  if (button.shape !== 'round') return button.shape === 'black';
  if (sound === undefined || sound === null) return false;
  const pitch = namingPitch(sound);
  return pitch !== undefined && blackPitchClasses.includes(positiveMod(pitch, 12));
}
