// What a bar line carries when the key or the metre changes there: naturals for the
// old key's signs that the new key drops, the new key's signs, the new time signature.
import type { KeyChange, Notation } from './notation-model';
import { keyAt } from './spelling';

/** Staff spaces per key-signature glyph. */
export const signAdvance = 1.05;

export function keyChangeAt(
  notation: Pick<Notation, 'bars' | 'keys' | 'fifths'>,
  index: number,
): KeyChange | undefined {
  const bar = notation.bars[index];
  const previous = notation.bars[index - 1];
  if (bar === undefined || previous === undefined) return undefined;
  const from = keyAt(notation.keys, notation.fifths, previous.tick);
  const to = keyAt(notation.keys, notation.fifths, bar.tick);
  const time = bar.num !== previous.num || bar.den !== previous.den;
  // C major counts as a sign of its own: nothing survives a change from or into it.
  const kept = Math.sign(from) === Math.sign(to) ? Math.min(Math.abs(from), Math.abs(to)) : 0;
  const naturals = from === to ? 0 : Math.abs(from) - kept;
  const signs = from === to ? 0 : naturals + Math.abs(to);
  if (signs === 0 && !time) return undefined;
  return { from, to, kept, naturals, signs, time, width: signs * signAdvance + (time ? 2 : 0) + 1 };
}
