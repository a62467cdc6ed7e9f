// Small notations for tests: notes written by hand, engraved with the real layout, a
// compact text of what a staff shows, and the B-griff buttons that make given sounds.
import { builtInInstruments } from '../../model/builtins';
import { buttonsWithPitch } from '../../model/instrument';
import type { HandLetter, SoundRole } from '../../model/types';
import { buildNotation, type InputNote, type NotationExtras, type Notation, type NotationSegment } from '../staff';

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

// Only read from: which buttons make which sounds.
const griff = builtInInstruments['button-accordion-b']();

/** The left-hand button of the B-griff accordion's Stradella mode with this role on this root. */
export function stradellaButton(role: SoundRole, root: number): string {
  const ready = griff.leftHand.modes[0];
  const id = Object.keys(ready?.map ?? {}).find((b) => ready?.map[b]?.role === role && ready.map[b]?.root === root);
  if (id === undefined) throw new Error(`no ${role} button on ${root}`);
  return id;
}

/** A right-hand button of the B-griff accordion sounding this pitch. */
export function rightButton(pitch: number): string {
  const button = buttonsWithPitch(griff.rightHand, 'main', pitch)[0];
  if (button === undefined) throw new Error(`no button for ${pitch}`);
  return button.id;
}
