// The documents of a ".velp" piece as the reader hands them on, and the operations
// on a whole piece that do not depend on how it was read.
import { matchBuiltIn } from './recognition';
import { lastAtOrBefore } from './tempo';
import type { HandLetter, Instrument, LocalizedText } from './types';
import type { ValidationIssue } from './validate';

/** The highest `formatVersion` this player reads. */
export const supportedFormatVersion = 1;

export interface Manifest {
  format: string;
  formatVersion?: number | null;
  createdWith?: { app: string; version: string };
  meta?: { title?: LocalizedText; composer?: string };
  lengthTicks?: number;
  signature?: null;
}

export interface TempoPoint {
  tick: number;
  /** Quarter notes per minute; may be fractional. */
  bpm: number;
}

export interface TimeSignature {
  tick: number;
  num: number;
  den: number;
}

export interface KeySignature {
  tick: number;
  /** Sharps (positive) or flats (negative), −7 to +7. */
  fifths: number;
}

export interface ExpressionPoint {
  tick: number;
  /** Bellows pressure, 0 to 1. */
  value: number;
  /** "linear" ramps from the previous point; anything else holds and then jumps here. */
  shape: string;
}

export interface LeftModeChange {
  tick: number;
  mode: string;
}

export interface RegisterChange {
  tick: number;
  register: string;
}

export type EventId = number | string;

/** One press of one button. */
export interface ScoreEvent {
  id: EventId;
  hand: HandLetter;
  tick: number;
  dur: number;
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
  tick: number;
  mark: string;
  end?: number;
}

export interface BellowsMark {
  tick: number;
  dir: string;
}

export interface ScoreLabel {
  tick: number;
  hand: HandLetter;
  text: string;
}

export interface Hint {
  hand: HandLetter;
  tick: number;
  pitch: number;
  alter?: number;
}

export interface Score {
  ppq: number;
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

export interface PieceLoadResult {
  doc: Piece;
  /** Warning-level findings of the main piece, in the validator's order. */
  warnings: ValidationIssue[];
}

/** The reading failures, in the order in which reading can meet them. */
export const pieceErrorCodes = ['not-zip', 'missing-file', 'bad-json', 'not-velp', 'too-new', 'invalid'] as const;

export type PieceErrorCode = (typeof pieceErrorCodes)[number];

/** A reading failure that the shell shows through the message "error." + code. */
export class PieceError extends Error {
  readonly code: PieceErrorCode;
  /** For "invalid" the error-level findings; otherwise empty. */
  readonly issues: ValidationIssue[];

  constructor(code: PieceErrorCode, message: string, issues: ValidationIssue[] = []) {
    super(message);
    this.name = 'PieceError';
    this.code = code;
    this.issues = issues;
  }
}

/** The piece itself, then one piece per variant with the main manifest. */
export function pieceVersions(piece: Piece): Piece[] {
  const variants = piece.variants ?? [];
  return [piece, ...variants.map((v) => ({ manifest: piece.manifest, instrument: v.instrument, score: v.score }))];
}

/** The left-hand mode in force at a tick: the last change at or before it, else the hand's first mode. */
export function leftModeAt(piece: Piece, tick: number): string {
  const changes = piece.score.leftMode;
  const i = lastAtOrBefore(changes, tick, (c) => c.tick);
  if (i >= 0) return (changes[i] as LeftModeChange).mode;
  return piece.instrument.leftHand.modes[0]?.id ?? '';
}

/**
 * Puts the built-in instrument in place of a recognised one and moves every press to
 * the built-in's button of the same pitch. Changes the piece and its events in place.
 */
export function remapToBuiltIn(piece: Piece): void {
  const match = matchBuiltIn(piece.instrument);
  for (const event of piece.score.events) {
    const hand: unknown = event.hand;
    if (hand !== 'R' && hand !== 'L') continue;
    // Modes are looked up while the file's own instrument is still the piece's.
    const mode = hand === 'R' ? 'main' : leftModeAt(piece, event.tick);
    event.button = match.button(hand, mode, event.button);
  }
  piece.instrument = match.instrument;
}
