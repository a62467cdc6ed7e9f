// The shape of a demo piece's source under demo/: the music is written per hand in a
// compact bar notation (see notation.ts) and every timed mark by bar and beat, so a
// piece reads like a lead sheet; arrange.ts turns it into the archive's documents.
import type { BuiltInId } from '../ui/model/builtins';
import type { HandLetter, LocalizedText } from '../ui/model/types';

/** A position in the piece: bar (from 1) and beat (from 1, may be fractional: 2.5 is the "and" of 2). */
export type At = readonly [bar: number, beat: number];

export interface DemoVersion {
  instrument: BuiltInId;
  /**
   * Right-hand fingers for this instrument, one per sounding note of `right` in order
   * ("|" between bars is checked against the notes of each bar). Without it the fingers
   * come from the notation, else from the instrument's row fingers.
   */
  rightFingers?: string;
}

export interface DemoSource extends DemoVersion {
  /** File name of the archive, without ".velp". */
  name: string;
  title: LocalizedText;
  composer: string;
  /** Beats per bar and the beat's note value. */
  meter: readonly [num: number, den: number];
  /** Key signature in fifths (sharps positive). */
  key: number;
  bars: number;
  tempo: readonly { at: At; bpm: number }[];
  expression: readonly { at: At; value: number; shape: 'step' | 'linear' }[];
  leftMode: readonly { at: At; mode: 'ready' | 'selective' }[];
  registers: {
    right: readonly { at: At; register: string }[];
    left: readonly { at: At; register: string }[];
  };
  right: string;
  left: string;
  dynamics?: readonly ({ at: At; mark: string } | { at: At; to: At; mark: 'cresc' | 'dim' })[];
  bellows?: readonly { at: At; dir: 'push' | 'pull' }[];
  labels?: readonly { at: At; hand: HandLetter; text: string }[];
  hints?: readonly { at: At; hand: HandLetter; pitch: string }[];
  /** The same music arranged for other instruments. */
  variants?: readonly DemoVersion[];
}
