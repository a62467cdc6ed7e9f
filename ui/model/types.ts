// Records of the instrument as a piece stores it ("instrument.json") and as the
// built-in generators produce it. Member order in these declarations is the
// order the generators emit, which the instrument signature depends on.

/** Language tag to text; the first entry is the fallback, so order matters. */
export type LocalizedText = Record<string, string>;

export type HandLetter = 'R' | 'L';
export type InstrumentFamily = 'button' | 'piano';
export type HandKind = 'chromatic' | 'piano' | 'converter';
export type MatchKind = 'exact' | 'pitchClass';
export type SoundRole = 'note' | 'bass' | 'counterbass' | 'major' | 'minor' | 'seventh' | 'diminished';
export type ButtonShape = 'round' | 'white' | 'black';

export interface Sound {
  pitches: number[];
  match: MatchKind;
  role: SoundRole;
  /** Pitch class of the bass or chord root; present exactly on "pitchClass" sounds. */
  root?: number;
}

export interface Mode {
  id: string;
  name: LocalizedText;
  /** Button id to its sound; a button missing from the map is silent in this mode. */
  map: Record<string, Sound>;
  /** Rows that repeat other rows' sounds: hideable and the last choice for a pitch. */
  auxiliaryRows?: number[];
}

export interface Button {
  id: string;
  row: number;
  col: number;
  x: number;
  y: number;
  shape: ButtonShape;
  marker?: boolean;
}

export interface Hand {
  kind: HandKind;
  fingers: number[];
  rowFingers?: Record<string, number>;
  buttons: Button[];
  /** The first mode is the hand's default. */
  modes: Mode[];
}

export interface Reed {
  /** −12 (16′), 0 (8′) or +12 (4′) semitones. */
  offset: number;
  /** Cents; absent means 0. */
  detune?: number;
}

export interface Register {
  id: string;
  name: LocalizedText;
  reeds: Reed[];
}

export interface RegisterSet {
  right: Register[];
  left: Register[];
}

export interface Instrument {
  id: string;
  name: LocalizedText;
  family: InstrumentFamily;
  rightHand: Hand;
  leftHand: Hand;
  registers?: RegisterSet;
  sound?: { velocity: number };
}

export interface ReedSummary {
  low: boolean;
  middle: number;
  high: boolean;
}
