// The quantities that travel between modules, named so that a signature says which
// time base or scale a number is on. Plain aliases: they document, they do not convert.
// Imports nothing, so every module, the document types included, can use it.

/** Score time: `ppq` ticks to a quarter note, counted from the start of the piece. */
export type Ticks = number;

/** Piece time: the score at 100 % tempo, from tick 0. What the plan, the views and the shell count in. */
export type PieceSeconds = number;

/** The audio output's clock: when something is sounded. Only the engine maps it to and from piece time. */
export type ClockSeconds = number;

/** Hundredths of an equal-tempered semitone. */
export type Cents = number;

/** Frequency in hertz. */
export type Hz = number;

/** Equal-tempered frequency of a MIDI note (fractions allowed; note 69 is 440 Hz), raised by `detune`. */
export function midiToHz(note: number, detune: Cents = 0): Hz {
  return 440 * 2 ** ((note - 69) / 12 + detune / 1200);
}
