// The documents of a ".velp" piece as the reader hands them on, and the findings of
// their validation. Declarations only: every module that reads a piece can import
// them without importing the code that reads, checks or plays it.
import type { HandLetter, Instrument, LocalizedText } from './types';
import type { Ticks } from './units';

export interface Manifest {
  format: string;
  formatVersion?: number | null;
  createdWith?: { app: string; version: string };
  meta?: { title?: LocalizedText; composer?: string };
  lengthTicks?: Ticks;
  signature?: null;
}

export interface TempoPoint {
  tick: Ticks;
  /** Quarter notes per minute; may be fractional. */
  bpm: number;
}

export interface TimeSignature {
  tick: Ticks;
  num: number;
  den: number;
}

export interface KeySignature {
  tick: Ticks;
  /** Sharps (positive) or flats (negative), −7 to +7. */
  fifths: number;
}

export interface ExpressionPoint {
  tick: Ticks;
  /** Bellows pressure, 0 to 1. */
  value: number;
  /** "linear" ramps from the previous point; anything else holds and then jumps here. */
  shape: string;
}

export interface LeftModeChange {
  tick: Ticks;
  mode: string;
}

export interface RegisterChange {
  tick: Ticks;
  register: string;
}

export type EventId = number | string;

/** One press of one button. */
export interface ScoreEvent {
  id: EventId;
  hand: HandLetter;
  tick: Ticks;
  dur: Ticks;
  button: string;
  pitches: number[];
  finger: number | null;
  /** −1, 0 or +1: spell a single note flat, natural or sharp. */
  alter?: number;
  articulations?: string[];
  written?: number[];
}

export interface Slur {
  from: EventId;
  to: EventId;
}

/** A dynamic mark, or a hairpin when `end` is present. */
export interface Dynamic {
  tick: Ticks;
  mark: string;
  end?: Ticks;
}

export interface BellowsMark {
  tick: Ticks;
  dir: string;
}

export interface ScoreLabel {
  tick: Ticks;
  hand: HandLetter;
  text: string;
}

export interface Hint {
  hand: HandLetter;
  tick: Ticks;
  pitch: number;
  alter?: number;
}

export interface Score {
  /** Ticks per quarter note. */
  ppq: Ticks;
  tempo: TempoPoint[];
  timeSignatures: TimeSignature[];
  keySignatures?: KeySignature[];
  expression: ExpressionPoint[];
  leftMode: LeftModeChange[];
  registers?: { right?: RegisterChange[]; left?: RegisterChange[] };
  events: ScoreEvent[];
  slurs?: Slur[];
  dynamics?: Dynamic[];
  bellows?: BellowsMark[];
  labels?: ScoreLabel[];
  hints?: Hint[];
  chordNotes?: string;
}

/** The same piece arranged for another instrument, sharing the main manifest. */
export interface Variant {
  instrument: Instrument;
  score: Score;
}

export interface Piece {
  manifest: Manifest;
  instrument: Instrument;
  score: Score;
  /** Absent when the archive has no "variants.json". */
  variants?: Variant[];
}

/**
 * An event as read, before validation has judged it: its hand may be any text, and
 * its pitches are absent when the file gives no list.
 */
export interface UncheckedScoreEvent extends Omit<ScoreEvent, 'hand' | 'pitches'> {
  hand: string;
  pitches?: number[];
}

export interface UncheckedScore extends Omit<Score, 'events'> {
  events: UncheckedScoreEvent[];
}

/** A piece as read, before validation; every `Piece` is one too. */
export interface UncheckedPiece {
  manifest: Manifest;
  instrument: Instrument;
  score: UncheckedScore;
}

export type IssueLevel = 'error' | 'warning';

/** In the order they are tested; "bad-tempo" and "bad-time-signature" guard the timing arithmetic. */
export type ValidationCode =
  | 'bad-ppq'
  | 'missing-start'
  | 'bad-tempo'
  | 'bad-time-signature'
  | 'unknown-mode'
  | 'unknown-register'
  | 'unsorted'
  | 'bad-duration'
  | 'bad-hand'
  | 'unknown-button'
  | 'pitch-mismatch'
  | 'silent-button'
  | 'missing-finger'
  | 'bad-finger'
  | 'button-overlap'
  | 'too-many-buttons'
  | 'finger-conflict';

/** One finding of the validator. */
export interface ValidationIssue {
  level: IssueLevel;
  code: ValidationCode;
  /** English, for developers only. */
  message: string;
  /** Present on the findings about one event. */
  eventId?: EventId;
}

export interface PieceLoadResult {
  doc: Piece;
  /** Warning-level findings of the main piece, in the validator's order. */
  warnings: ValidationIssue[];
}
