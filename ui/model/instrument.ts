// Lookups on an instrument. Everything here is pure; identifiers and mode ids come
// from piece files, so map lookups only ever see a map's own members.
import { buttonRegisterSet, pianoRegisterSet } from './registers';
import type {
  Button,
  Hand,
  HandLetter,
  Instrument,
  InstrumentFamily,
  Mode,
  Register,
  RegisterSet,
  ReedSummary,
  Sound,
  SoundRole,
} from './types';

export function buttonId(hand: HandLetter, row: number, col: number): string {
  return `${hand}-r${row}-c${col}`;
}

export function positiveMod(a: number, n: number): number {
  return ((a % n) + n) % n;
}

/** The lowest pitch at or above `lowest` whose pitch class is `pitchClass`. */
export function pitchAtOrAbove(pitchClass: number, lowest: number): number {
  return lowest + positiveMod(pitchClass - lowest, 12);
}

export function findMode(hand: Hand, modeId: string): Mode | undefined {
  return hand.modes.find((m) => m.id === modeId);
}

export function buttonSound(hand: Hand, modeId: string, id: string): Sound | undefined {
  const mode = findMode(hand, modeId);
  if (mode === undefined || !Object.hasOwn(mode.map, id)) return undefined;
  return mode.map[id];
}

/** The hand's buttons, in order, whose sound in the mode is a single note of that pitch. */
export function buttonsWithPitch(hand: Hand, modeId: string, pitch: number): Button[] {
  const mode = findMode(hand, modeId);
  if (mode === undefined) return [];
  return hand.buttons.filter((b) => {
    if (!Object.hasOwn(mode.map, b.id)) return false;
    const sound = mode.map[b.id];
    return sound !== undefined && sound.match === 'exact' && sound.pitches.includes(pitch);
  });
}

/** The finger that a Stradella role is normally played with; single notes have none. */
export const defaultFingers: Readonly<Partial<Record<SoundRole, number>>> = {
  bass: 3,
  counterbass: 4,
  major: 2,
  minor: 2,
  seventh: 2,
  diminished: 2,
};

export function isNonDefaultFinger(sound: Sound | null | undefined, finger: number | null | undefined): boolean {
  if (finger === null || finger === undefined) return false;
  if (sound === null || sound === undefined) return true;
  const fallback = Object.hasOwn(defaultFingers, sound.role) ? defaultFingers[sound.role] : undefined;
  return fallback === undefined || fallback !== finger;
}

/** What `filterDuplicateRows` reads of a score event. */
export interface PressedButton {
  readonly hand: string;
  readonly button: string;
}

/** The instrument as drawn with duplicate rows hidden; the same record when nothing is hidden. */
export function filterDuplicateRows(instrument: Instrument, events: readonly PressedButton[]): Instrument {
  const rightRows = new Set<number>();
  for (const mode of instrument.rightHand.modes) for (const row of mode.auxiliaryRows ?? []) rightRows.add(row);

  const leftRows = new Set<number>();
  let top = -Infinity;
  for (const b of instrument.leftHand.buttons) top = Math.max(top, b.row);
  if (top > 1) leftRows.add(top);

  const rightHand = withoutRows(instrument.rightHand, 'R', rightRows, events);
  const leftHand = withoutRows(instrument.leftHand, 'L', leftRows, events);
  if (rightHand === instrument.rightHand && leftHand === instrument.leftHand) return instrument;
  return { ...instrument, rightHand, leftHand };
}

function withoutRows(
  hand: Hand,
  letter: HandLetter,
  rows: ReadonlySet<number>,
  events: readonly PressedButton[],
): Hand {
  if (rows.size === 0) return hand;
  const hidden = new Set(hand.buttons.filter((b) => rows.has(b.row)).map((b) => b.id));
  if (hidden.size === 0) return hand;
  // All or nothing: one press on any of these rows keeps every one of them.
  if (events.some((e) => e.hand === letter && hidden.has(e.button))) return hand;
  return { ...hand, buttons: hand.buttons.filter((b) => !hidden.has(b.id)) };
}

export function familyOf(instrument: Instrument): InstrumentFamily {
  return instrument.rightHand.kind === 'piano' ? 'piano' : 'button';
}

export function registersOf(instrument: Instrument): RegisterSet {
  if (instrument.registers !== undefined && instrument.registers !== null) return instrument.registers;
  return instrument.family === 'button' ? buttonRegisterSet() : pianoRegisterSet();
}

export function findRegister(registers: readonly Register[], id: string): Register | undefined {
  return registers.find((r) => r.id === id);
}

export function reedSummary(register: Register): ReedSummary {
  let middle = 0;
  let low = false;
  let high = false;
  for (const reed of register.reeds) {
    if (reed.offset < 0) low = true;
    else if (reed.offset > 0) high = true;
    else if (reed.offset === 0) middle++;
  }
  return { low, middle, high };
}
