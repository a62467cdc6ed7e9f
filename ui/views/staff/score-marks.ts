// The score members that only the staff reads. The reader gives them their shape but
// validation does not judge their values, so a tick may be NaN or infinite, a key out
// of range, an alteration that no sign can show. Each filter keeps what the staff can
// place and drops the rest: a damaged piece loses a mark or a spelling, never the staff.
import { SHOWN_TEXT_LIMIT, cutText } from '../shown-text';
import type {
  BellowsMark,
  Dynamic,
  Hint,
  KeySignature,
  RegisterChange,
  Score,
  ScoreLabel,
} from '../../model/documents';

const finite = (value: number): boolean => Number.isFinite(value);
const atFiniteTick = (entry: { tick: number }): boolean => finite(entry.tick);

/** −1, 0 or +1; anything else counts as no request. */
export function alterationOf(value: number | undefined): number | undefined {
  return value === -1 || value === 0 || value === 1 ? value : undefined;
}

export function finitePitches(pitches: readonly number[] | undefined): number[] | undefined {
  return pitches?.filter(finite);
}

export function keySignaturesOf(score: Score): KeySignature[] {
  return (score.keySignatures ?? []).filter(
    (k) => atFiniteTick(k) && Number.isInteger(k.fifths) && Math.abs(k.fifths) <= 7,
  );
}

/** A hairpin whose end is no number is kept as a plain mark. */
export function dynamicsOf(score: Score): Dynamic[] {
  return (score.dynamics ?? [])
    .filter(atFiniteTick)
    .map((d) => (d.end === undefined || finite(d.end) ? d : { tick: d.tick, mark: d.mark }));
}

export function bellowsOf(score: Score): BellowsMark[] {
  return (score.bellows ?? []).filter(atFiniteTick);
}

/**
 * Labels of one hand at one tick are set at the same place, each over the one before:
 * only the last of them is kept, so a pile of them costs the staff what one does. A
 * label's text is cut as every shown text of a piece is, so its measuring stays cheap.
 */
export function labelsOf(score: Score): ScoreLabel[] {
  const labels = (score.labels ?? []).filter(atFiniteTick);
  const last = new Map<string, ScoreLabel>();
  for (const label of labels) last.set(`${label.hand}|${label.tick}`, label);
  const kept =
    last.size === labels.length ? labels : labels.filter((label) => last.get(`${label.hand}|${label.tick}`) === label);
  return kept.map((label) => (label.text.length > SHOWN_TEXT_LIMIT ? { ...label, text: cutText(label.text) } : label));
}

export function hintsOf(score: Score): Hint[] {
  return (score.hints ?? [])
    .filter((h) => atFiniteTick(h) && Number.isInteger(h.pitch))
    .map((h) => {
      const alter = alterationOf(h.alter);
      return alter === undefined ? { hand: h.hand, tick: h.tick, pitch: h.pitch } : { ...h, alter };
    });
}

export function registerChangesOf(score: Score, side: 'right' | 'left'): RegisterChange[] {
  return (score.registers?.[side] ?? []).filter(atFiniteTick);
}
