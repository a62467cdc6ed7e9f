// What must hold for the staff of any piece: generated pieces with random metres
// (signatures on arbitrary ticks, denominators to 16), tempi, chords, rests, modes and
// registers, laid out in all three chord-notes modes. Findings are gathered as text so
// that one failing seed names everything wrong with it.
import { describe, expect, it } from 'vitest';
import { randomPiece } from '../../model/testing/pieces';
import type { HandLetter } from '../../model/types';
import { barAt } from './notation-bars';
import { layoutNotation } from './notation-layout';
import type { Notation } from './notation-model';
import { hands, noteValues } from './notation-model';
import { staffExtents } from './staff-extents';

const seeds = Array.from({ length: 24 }, (_, i) => 1000 + i * 7919);
const modes = [undefined, 'full', 'single'] as const;
const eps = 1e-6;

function handFindings(notation: Notation, hand: HandLetter): string[] {
  const { ppq, bars } = notation;
  const segments = notation.segments[hand];
  const halfGrid = ppq / 16;
  const found: string[] = [];
  const fail = (i: number, what: string) => found.push(`${hand} segment ${i} at ${segments[i]?.tick}: ${what}`);
  segments.forEach((s, i) => {
    const bar = barAt(bars, s.tick);
    if (s.tick < bar.tick || s.tick + s.len > bar.end + eps) fail(i, 'crosses a bar line');
    if (s.wholeBar) {
      if (Math.abs(s.len - (bar.end - bar.tick)) > eps) fail(i, 'whole-bar rest of another length');
    } else {
      const row = noteValues.find((r) => r.value === s.value && r.dots === s.dots);
      if (row === undefined) fail(i, `no note value ${s.value} with ${s.dots} dots`);
      else if (s.len > row.len * ppq + eps) fail(i, `longer than a ${row.name}`);
      else if (s.len < Math.min(row.len * ppq - halfGrid, halfGrid) - eps) fail(i, `too short for a ${row.name}`);
      if (s.rest && s.dots > 0) fail(i, 'dotted rest');
    }
    if (s.len > notation.maxLen) fail(i, 'longer than maxLen');
    if (s.rest !== (s.heads.length === 0)) fail(i, 'heads and rest disagree');
    if (s.heads.some((h, k) => k > 0 && h.step < s.heads[k - 1]!.step)) fail(i, 'heads out of step order');

    const next = segments[i + 1];
    if (next === undefined) {
      if (s.heads.some((h) => h.tieToNext)) fail(i, 'last segment tied on');
      return;
    }
    // In time order and contiguous, but for remainders under half a grid at odd bar lines.
    const gap = next.tick - (s.tick + s.len);
    if (gap < -eps || gap >= halfGrid) fail(i, `gap of ${gap} to the next`);
    for (const head of s.heads) {
      if (head.tieToNext && !next.heads.some((h) => h.pitch === head.pitch)) fail(i, 'tie to nowhere');
    }
    if (s.beam !== undefined && next.beam === s.beam && next.stemUp !== s.stemUp) fail(i, 'beam group with two stems');
  });
  // The written lengths add up to the span of the hand, less the dropped remainders.
  const first = segments[0];
  const last = segments[segments.length - 1];
  if (first !== undefined && last !== undefined) {
    const written = segments.reduce((sum, s) => sum + s.len, 0);
    const span = last.tick + last.len - first.tick;
    if (written > span + eps || written < span - halfGrid * bars.length)
      found.push(`${hand}: lengths ${written} over a span of ${span}`);
    if (last.tick + last.len > bars[bars.length - 1]!.end + eps) found.push(`${hand}: beyond the last bar`);
  } else if (notation.events.some((e) => e.hand === hand && e.end - e.tick >= ppq / 12)) {
    found.push(`${hand}: notes but no segments`);
  }
  return found;
}

describe('the staff of generated pieces', () => {
  it.each(seeds)('seed %s: every mode lays out finitely with well-formed segments', (seed) => {
    const piece = randomPiece(seed, { pressesPerHand: 160, chord: 1 + (seed % 4) });
    for (const mode of modes) {
      const notation = layoutNotation(piece, mode);
      const found: string[] = [];
      notation.bars.forEach((b, i) => {
        if (i > 0 && !(b.tick > notation.bars[i - 1]!.tick)) found.push(`bar ${i} out of order`);
      });
      for (const hand of hands) found.push(...handFindings(notation, hand));
      if (!Object.values(staffExtents(notation)).every(Number.isFinite)) found.push('extents not finite');
      expect(found, `mode ${mode ?? 'none'}`).toEqual([]);
    }
  });
});
