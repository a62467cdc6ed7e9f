// In the chord mode that writes a Stradella chord as its root alone, the chord's type
// goes above the bass staff as a label ("M", "m", "7", "d") wherever the type in
// force changes. Labels the piece already has count when they name a type.
import type { Score, ScoreLabel } from '../../model/documents';
import { lastAtOrBefore } from '../../model/tempo';
import { barAt, barSpans } from './notation-bars';

export type ChordType = 'major' | 'minor' | 'seventh' | 'diminished';

/** A left-hand chord written as its root, for the labels. */
export interface RecordedChord {
  tick: number;
  role: ChordType;
}

const typeText: Readonly<Record<ChordType, string>> = { major: 'M', minor: 'm', seventh: '7', diminished: 'd' };
const diminishedTexts: ReadonlySet<string> = new Set(['d', 'dim', 'зм', '°', 'o']);

/** The chord type a label names, if any; "M" and "m" differ by case, the rest do not. */
export function chordTypeOfLabel(text: string): ChordType | undefined {
  let t = text.trim();
  if (t.endsWith('.')) t = t.slice(0, -1);
  const lower = t.toLowerCase();
  if (t === 'M' || lower === 'maj') return 'major';
  if (t === 'm' || lower === 'min') return 'minor';
  if (t === '7') return 'seventh';
  if (diminishedTexts.has(lower)) return 'diminished';
  return undefined;
}

interface TypeLabel {
  tick: number;
  type: ChordType;
}

const byTick = (item: { tick: number }): number => item.tick;

/**
 * The labels with a type label added at each chord whose type is not already in
 * force: the last type label in the chord's bar at or before it, else the first one
 * later in that bar, else the last one before the bar. In tick order, stably.
 */
export function addChordLabels(
  labels: readonly ScoreLabel[],
  chords: readonly RecordedChord[],
  score: Pick<Score, 'ppq' | 'timeSignatures'>,
): ScoreLabel[] {
  const ordered = [...chords].sort((a, b) => a.tick - b.tick);
  const lastChord = ordered[ordered.length - 1];
  const result = [...labels];
  if (lastChord === undefined) return result.sort((a, b) => a.tick - b.tick);
  const bars = barSpans(score.timeSignatures, score.ppq, lastChord.tick + 1);

  // The type labels so far, kept in tick order as labels are added.
  const types: TypeLabel[] = [];
  for (const label of [...labels].sort((a, b) => a.tick - b.tick)) {
    const type = label.hand === 'L' ? chordTypeOfLabel(label.text) : undefined;
    if (type !== undefined) types.push({ tick: label.tick, type });
  }

  for (const chord of ordered) {
    const bar = barAt(bars, chord.tick);
    const at = lastAtOrBefore(types, chord.tick, byTick);
    const here = types[at];
    const later = types[at + 1];
    let inForce: ChordType | undefined;
    if (here !== undefined && here.tick >= bar.tick) inForce = here.type;
    else if (later !== undefined && later.tick < bar.end) inForce = later.type;
    else inForce = here?.type;
    if (inForce === chord.role) continue;
    result.push({ tick: chord.tick, hand: 'L', text: typeText[chord.role] });
    types.splice(at + 1, 0, { tick: chord.tick, type: chord.role });
  }
  return result.sort((a, b) => a.tick - b.tick);
}
