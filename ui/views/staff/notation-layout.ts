// The grand-staff notation of a loaded piece: which pitches each press writes in the
// chosen chord-notes mode, the register marks and chord labels, then the engraving.
// Built once per piece and mode; the piece never changes once loaded.
import { buttonSound, findRegister, reedSummary, registersOf } from '../../model/instrument';
import { leftModeAt } from '../../model/piece';
import type { Piece } from '../../model/documents';
import type { HandLetter, Register, Sound } from '../../model/types';
import { addChordLabels } from './chord-labels';
import type { RecordedChord } from './chord-labels';
import { buildNotation } from './notation-build';
import type { InputNote } from './notation-build';
import type { Notation, RegisterMark } from './notation-model';
import {
  alterationOf,
  bellowsOf,
  dynamicsOf,
  finitePitches,
  hintsOf,
  keySignaturesOf,
  labelsOf,
  registerChangesOf,
} from './score-marks';
import { chordRoot, chordTones, chordTypeOf, soundWriting } from './written-pitches';

/** "full" writes every chord tone, "single" the root with a type label. */
export type ChordNotesMode = 'full' | 'single';

const cache = new WeakMap<Piece, Map<ChordNotesMode | 'none', Notation>>();

function chordNotesOf(value: unknown): ChordNotesMode | undefined {
  return value === 'full' || value === 'single' ? value : undefined;
}

/** The piece's staff in a chord-notes mode; none leaves it to the piece. */
export function layoutNotation(piece: Piece, mode?: ChordNotesMode): Notation {
  const effective = mode ?? chordNotesOf(piece.score.chordNotes);
  let byMode = cache.get(piece);
  if (byMode === undefined) {
    byMode = new Map();
    cache.set(piece, byMode);
  }
  const key = effective ?? 'none';
  let notation = byMode.get(key);
  if (notation === undefined) {
    notation = lay(piece, effective);
    byMode.set(key, notation);
  }
  return notation;
}

function lay(piece: Piece, mode: ChordNotesMode | undefined): Notation {
  const { score, instrument } = piece;
  const rightMode = instrument.rightHand.modes[0]?.id ?? '';
  const notes: InputNote[] = [];
  const chords: RecordedChord[] = [];
  // Thousands of presses share a few dozen sounds: what each sound writes is made once.
  const writingOf = perSound(soundWriting);
  const tonesOf = perSound((sound) => chordTones(sound.pitches));
  const rootOf = perSound((sound) => [chordRoot(sound.root!)]);

  for (const event of score.events) {
    const hand = event.hand;
    // Validation refuses neither a tick that is not a number nor an endless duration.
    if (!Number.isFinite(event.tick) || !Number.isFinite(event.dur) || !(event.dur > 0)) continue;
    const sound =
      hand === 'R'
        ? buttonSound(instrument.rightHand, rightMode, event.button)
        : buttonSound(instrument.leftHand, leftModeAt(piece, event.tick), event.button);
    let pitches: readonly number[] =
      finitePitches(event.written) ?? (sound === undefined ? undefined : writingOf(sound)) ?? event.pitches;
    const chord = hand === 'L' ? chordTypeOf(sound) : undefined;
    if (chord !== undefined && sound !== undefined) {
      if (mode === 'full') pitches = tonesOf(sound);
      if (mode === 'single') {
        if (pitches.length > 1) pitches = rootOf(sound);
        chords.push({ tick: event.tick, role: chord });
      }
    }
    const note: InputNote = {
      id: event.id,
      hand,
      tick: event.tick,
      dur: event.dur,
      pitches,
      finger: Number.isInteger(event.finger) ? event.finger : null,
    };
    const alter = alterationOf(event.alter);
    if (alter !== undefined) note.alter = alter;
    if (event.articulations !== undefined) note.articulations = event.articulations;
    notes.push(note);
  }

  const registerSet = registersOf(instrument);
  const registers: RegisterMark[] = [];
  const sides: [HandLetter, 'right' | 'left', Register[]][] = [
    ['R', 'right', registerSet.right],
    ['L', 'left', registerSet.left],
  ];
  for (const [hand, side, list] of sides) {
    for (const change of registerChangesOf(score, side)) {
      const register = findRegister(list, change.register);
      if (register === undefined) continue;
      registers.push({ hand, tick: change.tick, ...reedSummary(register) });
    }
  }

  const scoreLabels = labelsOf(score);
  const labels = mode === 'single' ? addChordLabels(scoreLabels, chords, score) : scoreLabels;

  return buildNotation(
    notes,
    { ppq: score.ppq, tempo: score.tempo, timeSignatures: score.timeSignatures, keySignatures: keySignaturesOf(score) },
    {
      slurs: score.slurs ?? [],
      dynamics: dynamicsOf(score),
      bellows: bellowsOf(score),
      labels,
      hints: hintsOf(score),
      registers,
    },
  );
}

/** `make` remembered for each sound it is asked about. */
function perSound<T>(make: (sound: Sound) => T): (sound: Sound) => T {
  const made = new Map<Sound, T>();
  return (sound) => {
    if (made.has(sound)) return made.get(sound) as T;
    const value = make(sound);
    made.set(sound, value);
    return value;
  };
}
