// Small notations for tests: notes written by hand on the built-in B-griff button
// accordion, laid out with the real layout, and a compact text of what a staff shows.
import { builtInInstruments } from '../../model/builtins';
import { buttonsWithPitch } from '../../model/instrument';
import type { Piece, Score, ScoreEvent } from '../../model/documents';
import type { HandLetter, Instrument, SoundRole } from '../../model/types';
import { buildNotation } from '../notation-build';
import type { InputNote, NotationExtras } from '../notation-build';
import type { Notation, NotationSegment } from '../notation-model';

export const PPQ = 960;

type Signature = [tick: number, num: number, den: number];

/** A note of the right hand on C5 unless told otherwise. */
export function note(tick: number, dur: number, pitches: number[] = [72], more: Partial<InputNote> = {}): InputNote {
  return { id: `${more.hand ?? 'R'}${tick}:${pitches.join('+')}`, hand: 'R', tick, dur, pitches, finger: 1, ...more };
}

export function engrave(
  notes: InputNote[],
  signatures: Signature[] = [[0, 4, 4]],
  options: { keys?: [tick: number, fifths: number][]; extras?: NotationExtras; ppq?: number } = {},
): Notation {
  const score = {
    ppq: options.ppq ?? PPQ,
    tempo: [{ tick: 0, bpm: 120 }],
    timeSignatures: signatures.map(([tick, num, den]) => ({ tick, num, den })),
    ...(options.keys === undefined ? {} : { keySignatures: options.keys.map(([tick, fifths]) => ({ tick, fifths })) }),
  };
  return buildNotation(notes, score, options.extras ?? {});
}

const valueLetters: Readonly<Record<number, string>> = { 4: 'w', 2: 'h', 1: 'q', 0.5: 'e', 0.25: 's', 0.125: 't' };

/**
 * A hand's segments as text: "q" a quarter, "h." a dotted half, "~" tied on, "rq" a
 * quarter rest, "R" a whole-bar rest.
 */
export function written(notation: Notation, hand: HandLetter = 'R'): string {
  return notation.segments[hand].map(symbol).join(' ');
}

function symbol(s: NotationSegment): string {
  if (s.wholeBar) return 'R';
  const value = (valueLetters[s.value] ?? `?${s.value}`) + '.'.repeat(s.dots);
  if (s.rest) return `r${value}`;
  return value + (s.heads.some((h) => h.tieToNext) ? '~' : '');
}

/** The left-hand button of the Stradella mode with this role on this root. */
export function stradellaButton(instrument: Instrument, role: SoundRole, root: number): string {
  const ready = instrument.leftHand.modes[0];
  const id = Object.keys(ready?.map ?? {}).find((b) => ready?.map[b]?.role === role && ready.map[b]?.root === root);
  if (id === undefined) throw new Error(`no ${role} button on ${root}`);
  return id;
}

export function rightButton(instrument: Instrument, pitch: number): string {
  const button = buttonsWithPitch(instrument.rightHand, 'main', pitch)[0];
  if (button === undefined) throw new Error(`no button for ${pitch}`);
  return button.id;
}

/** A press of a button as the piece stores it, with the pitches the button sounds. */
export function press(instrument: Instrument, hand: HandLetter, button: string, tick: number, dur: number): ScoreEvent {
  const handRecord = hand === 'R' ? instrument.rightHand : instrument.leftHand;
  const pitches = [...(handRecord.modes[0]?.map[button]?.pitches ?? [])];
  return { id: `${hand}${tick}${button}`, hand, tick, dur, button, pitches, finger: hand === 'R' ? 1 : 2 };
}

/** A piece on the B-griff accordion whose events are made from its instrument. */
export function pieceOf(events: (instrument: Instrument) => ScoreEvent[], score: Partial<Score> = {}): Piece {
  const instrument = builtInInstruments['button-accordion-b']();
  return {
    manifest: { format: 'velp', formatVersion: 1 },
    instrument,
    score: {
      ppq: PPQ,
      tempo: [{ tick: 0, bpm: 120 }],
      timeSignatures: [{ tick: 0, num: 4, den: 4 }],
      expression: [{ tick: 0, value: 0.7, shape: 'step' }],
      leftMode: [],
      events: events(instrument),
      ...score,
    },
  };
}
