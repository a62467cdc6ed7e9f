// The engraving model of a piece for the grand staff: what the layout builds once per
// piece and chord-notes mode and the staff renderer reads on every frame. Staff
// positions are diatonic steps (7 × octave + letter, MIDI 60 = C4 = step 28); times
// are ticks; note values are in quarter notes.
import type { BellowsMark, Dynamic, EventId, KeySignature, ScoreLabel } from '../../model/documents';
import type { TempoMap } from '../../model/tempo';
import type { HandLetter, ReedSummary } from '../../model/types';

/** Treble staff for the right hand, bass staff for the left. */
export const topLineStep: Readonly<Record<HandLetter, number>> = { R: 38, L: 26 };
export const middleLineStep: Readonly<Record<HandLetter, number>> = { R: 34, L: 22 };
export const bottomLineStep: Readonly<Record<HandLetter, number>> = { R: 30, L: 18 };

/** The hands in the order the staff treats them. */
export const hands: readonly HandLetter[] = ['R', 'L'];

export interface NoteValue {
  /** Length in quarter notes. */
  len: number;
  /** The undotted value, which decides head, flags and beams. */
  value: number;
  dots: number;
  name: string;
}

/** Longest first; the layout takes the first row that fits and may start where it stands. */
export const noteValues: readonly NoteValue[] = [
  { len: 4, value: 4, dots: 0, name: 'whole' },
  { len: 3, value: 2, dots: 1, name: 'dotted half' },
  { len: 2, value: 2, dots: 0, name: 'half' },
  { len: 1.5, value: 1, dots: 1, name: 'dotted quarter' },
  { len: 1, value: 1, dots: 0, name: 'quarter' },
  { len: 0.75, value: 0.5, dots: 1, name: 'dotted eighth' },
  { len: 0.5, value: 0.5, dots: 0, name: 'eighth' },
  { len: 0.375, value: 0.25, dots: 1, name: 'dotted sixteenth' },
  { len: 0.25, value: 0.25, dots: 0, name: 'sixteenth' },
  { len: 0.125, value: 0.125, dots: 0, name: 'thirty-second' },
];

export interface BarSpan {
  tick: number;
  /** Exclusive. */
  end: number;
  num: number;
  den: number;
}

export interface NotationEvent {
  hand: HandLetter;
  /** The score's own times, not snapped to the grid. */
  tick: number;
  end: number;
  finger: number | null;
  id: EventId;
  /** The requested spelling, kept only for an event written as one pitch. */
  alter?: number;
  articulations?: readonly string[];
}

export interface NoteHead {
  step: number;
  pitch: number;
  /** The spelled alteration. */
  alter: number;
  /** The alteration shown before the head (0 a natural); absent when none is shown. */
  accidental?: number;
  /** Index into `Notation.events`. */
  event: number;
  tieToNext: boolean;
}

export interface NotationSegment {
  hand: HandLetter;
  tick: number;
  len: number;
  value: number;
  dots: number;
  rest: boolean;
  wholeBar: boolean;
  /** Lowest step first; empty for rests. */
  heads: NoteHead[];
  /** Beam group number within the hand; absent when not beamed. */
  beam?: number;
  stemUp: boolean;
  /** On the first piece of a note or chord only. */
  articulations?: readonly string[];
}

export interface GraceGroup {
  hand: HandLetter;
  /** Snapped to the grid. */
  tick: number;
  heads: NoteHead[];
}

export interface NotationSlur {
  hand: HandLetter;
  from: number;
  to: number;
  fromStep: number;
  toStep: number;
  above: boolean;
}

export interface NotationHint {
  hand: HandLetter;
  tick: number;
  step: number;
  alter: number;
}

export interface RegisterMark extends ReedSummary {
  hand: HandLetter;
  tick: number;
}

/** What a bar line shows when the key or the time signature changes there. */
export interface KeyChange {
  from: number;
  to: number;
  /** Signs of the old key that the new one keeps. */
  kept: number;
  naturals: number;
  /** Glyphs drawn: the naturals and the new key's signs. */
  signs: number;
  time: boolean;
  /** Room in staff spaces. */
  width: number;
}

/** Room the whole piece needs around the two staves, in staff spaces. */
export interface StaffExtents {
  above: number;
  gap: number;
  below: number;
  /** Distance of the dynamics baseline below the treble bottom line. */
  dynamics: number;
}

/**
 * Built once, never changed. Every timed list is in tick order, so the renderer finds
 * what is visible by binary search; `maxLen`, `maxSlurTicks` and `maxHairpinTicks`
 * bound how far before the visible range something still reaching into it can start.
 */
export interface Notation {
  ppq: number;
  tempo: TempoMap;
  /** The first key; the key before any entry of `keys`. */
  fifths: number;
  keys: readonly KeySignature[];
  bars: readonly BarSpan[];
  events: readonly NotationEvent[];
  segments: Readonly<Record<HandLetter, readonly NotationSegment[]>>;
  graces: Readonly<Record<HandLetter, readonly GraceGroup[]>>;
  /** By `from`. */
  slurs: readonly NotationSlur[];
  dynamics: readonly Dynamic[];
  bellows: readonly BellowsMark[];
  labels: readonly ScoreLabel[];
  hints: readonly NotationHint[];
  registers: readonly RegisterMark[];
  /** The longest segment in ticks, at least 1. */
  maxLen: number;
  maxSlurTicks: number;
  maxHairpinTicks: number;
}
