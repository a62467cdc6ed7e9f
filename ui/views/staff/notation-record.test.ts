// The layout record of long generated pieces, compared by digest with the record this
// layout gave when it was first made fast: any change to what the staff shows (a
// segment, a head, an accidental, a beam, a stem, a mark) changes the digest. A change
// meant to alter the staff updates the digests here with a word on why.
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import type { Piece } from '../../model/documents';
import { randomPiece, samplePiece } from '../../model/testing/pieces';
import { layoutNotation } from './notation-layout';

/** JSON with every object's members in name order, so the digest reads values only. */
function canonical(value: unknown): string {
  return JSON.stringify(value, (_key, member: unknown) => {
    if (member === null || typeof member !== 'object' || Array.isArray(member)) return member;
    const sorted: Record<string, unknown> = {};
    for (const name of Object.keys(member).sort()) sorted[name] = (member as Record<string, unknown>)[name];
    return sorted;
  });
}

const digest = (piece: Piece, mode?: 'full' | 'single'): string =>
  createHash('sha256')
    .update(canonical(layoutNotation(piece, mode)))
    .digest('hex')
    .slice(0, 16);

const pieces: Array<[string, () => Piece]> = [
  ['the generated 2,000-press piece', () => samplePiece(2000)],
  [
    'a dense random piece of 3-button chords',
    () => randomPiece(20260, { pressesPerHand: 1500, chord: 3, instrument: 'button-accordion-b' }),
  ],
  [
    'a random piece on the piano accordion',
    () => randomPiece(4711, { pressesPerHand: 800, chord: 2, instrument: 'piano-accordion' }),
  ],
  [
    'a random piece on the C-griff accordion',
    () => randomPiece(99, { pressesPerHand: 800, chord: 4, instrument: 'button-accordion-c' }),
  ],
  ['a random piece of single notes', () => randomPiece(31337, { pressesPerHand: 1200 })],
];

const expected: Record<string, [string, string, string]> = {
  'the generated 2,000-press piece': ['dd66a3382b24f6e6', 'dd66a3382b24f6e6', 'ad1e34d0f5991f5c'],
  'a dense random piece of 3-button chords': ['46b5357387770664', '46b5357387770664', '45c3b1423cdf6a4e'],
  'a random piece on the piano accordion': ['dcddf7678070d05a', 'dcddf7678070d05a', '1b3769d8dd19cab3'],
  'a random piece on the C-griff accordion': ['918e9afcf929984d', '918e9afcf929984d', '5123b730b817c003'],
  'a random piece of single notes': ['732a443b3c3591b0', '732a443b3c3591b0', '4edc9b5782b2ba98'],
};

describe('the layout record of long pieces', () => {
  it.each(pieces)('is unchanged for %s in each chord-notes mode', (name, make) => {
    const piece = make();
    expect([digest(piece), digest(piece, 'full'), digest(piece, 'single')]).toEqual(expected[name]);
  });
});
