// The score members that only the staff reads and that validation leaves unchecked.
// Each reader keeps what has the expected shape and drops the rest, so a damaged
// piece loses a mark or a spelling hint, never the staff.
import type { BellowsMark, Dynamic, EventId, Hint, KeySignature, RegisterChange, ScoreLabel, Slur } from '../model/piece';
import type { HandLetter } from '../model/types';

type Fields = Record<string, unknown>;

const isFiniteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const isHand = (v: unknown): v is HandLetter => v === 'R' || v === 'L';
const isEventId = (v: unknown): v is EventId => typeof v === 'string' || isFiniteNumber(v);

function fields(value: unknown): Fields | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Fields) : undefined;
}

/** The entries of a list that read; anything but a list reads as an empty one. */
export function listOf<T>(value: unknown, read: (item: Fields) => T | undefined): T[] {
  if (!Array.isArray(value)) return [];
  const kept: T[] = [];
  for (const item of value as unknown[]) {
    const record = fields(item);
    const read_ = record === undefined ? undefined : read(record);
    if (read_ !== undefined) kept.push(read_);
  }
  return kept;
}

/** −1, 0 or +1; anything else has no sign to show and counts as no request. */
export function alterationOf(value: unknown): number | undefined {
  return value === -1 || value === 0 || value === 1 ? value : undefined;
}

export function pitchListOf(value: unknown): number[] | undefined {
  return Array.isArray(value) ? (value as unknown[]).filter(isFiniteNumber) : undefined;
}

export function articulationsOf(value: unknown): string[] | undefined {
  return Array.isArray(value) ? (value as unknown[]).filter((a): a is string => typeof a === 'string') : undefined;
}

export function keySignatureOf(f: Fields): KeySignature | undefined {
  const { tick, fifths } = f;
  const valid = isFiniteNumber(tick) && Number.isInteger(fifths) && Math.abs(fifths as number) <= 7;
  return valid ? { tick, fifths: fifths as number } : undefined;
}

export function slurOf(f: Fields): Slur | undefined {
  return isEventId(f.from) && isEventId(f.to) ? { from: f.from, to: f.to } : undefined;
}

export function dynamicOf(f: Fields): Dynamic | undefined {
  if (!isFiniteNumber(f.tick) || typeof f.mark !== 'string') return undefined;
  return isFiniteNumber(f.end) ? { tick: f.tick, mark: f.mark, end: f.end } : { tick: f.tick, mark: f.mark };
}

export function bellowsOf(f: Fields): BellowsMark | undefined {
  // Any direction but "push" is drawn as pull, so an odd one still draws.
  return isFiniteNumber(f.tick) ? { tick: f.tick, dir: typeof f.dir === 'string' ? f.dir : '' } : undefined;
}

export function labelOf(f: Fields): ScoreLabel | undefined {
  return isFiniteNumber(f.tick) && isHand(f.hand) && typeof f.text === 'string'
    ? { tick: f.tick, hand: f.hand, text: f.text }
    : undefined;
}

export function hintOf(f: Fields): Hint | undefined {
  if (!isHand(f.hand) || !isFiniteNumber(f.tick) || !Number.isInteger(f.pitch)) return undefined;
  const hint: Hint = { hand: f.hand, tick: f.tick, pitch: f.pitch as number };
  const alter = alterationOf(f.alter);
  if (alter !== undefined) hint.alter = alter;
  return hint;
}

export function registerChangeOf(f: Fields): RegisterChange | undefined {
  return isFiniteNumber(f.tick) && typeof f.register === 'string' ? { tick: f.tick, register: f.register } : undefined;
}

/** A hand's register changes of the score's `registers` record; none when it is missing. */
export function registerChangesOf(registers: unknown, side: 'right' | 'left'): RegisterChange[] {
  return listOf(fields(registers)?.[side], registerChangeOf);
}
