// The records of a playback plan, apart from the code that builds the plan and the
// code that reads it, so that each of those can import them without the other.
import type { CountIn } from './count-in';
import type { EventId } from './documents';
import type { BarBeat, CurvePoint } from './tempo';
import type { HandLetter, Reed, Register } from './types';
import type { PieceSeconds } from './units';

/** One sounding press. */
export interface Press {
  id: EventId;
  hand: HandLetter;
  button: string;
  finger: number | null;
  /** The finger number is not to be drawn. */
  fingerHidden: boolean;
  pitches: number[];
  /** Reeds of the hand's register at the press; none when the hand has no registers. */
  reeds?: Reed[];
  /** 1.4 for an accent; none means 1. */
  gain?: number;
  start: PieceSeconds;
  end: PieceSeconds;
}

export interface Beat {
  time: PieceSeconds;
  /** The first beat of a bar. */
  accent: boolean;
}

export interface ModePoint {
  time: PieceSeconds;
  mode: string;
}

export interface PlaybackPlan {
  presses: Press[];
  beats: Beat[];
  curve: CurvePoint[];
  modes: ModePoint[];
  duration: PieceSeconds;
  /** The longest press, end − start. */
  maxPress: PieceSeconds;
  barBeat(seconds: PieceSeconds): BarBeat;
  barTime(bar: number): PieceSeconds;
  registerAt(hand: HandLetter, seconds: PieceSeconds): Register | undefined;
  duplicatesOf(hand: HandLetter, modeId: string, button: string): readonly string[];
  countIn(seconds: PieceSeconds): CountIn;
}
