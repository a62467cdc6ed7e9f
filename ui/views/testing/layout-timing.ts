// Times of `layoutNotation` on the two long generated pieces, the plain one (eighths in
// both hands) and the dense one (random chords of up to three buttons, odd metres), each
// at 1/16, 1/4 and the whole of its 20,000 presses so that growth shows, in every
// chord-notes mode at full length. Shared by the notation benchmark in Node and the staff
// benchmark in the program's web view. Each run lays out a fresh copy of the piece record
// (the layout is cached per record).
import type { Piece } from '../../model/documents';
import { randomPiece, samplePiece } from '../../model/testing/pieces';
// The layout itself, not the folder's entry: the entry brings the music font's asset
// addresses, which only a bundler resolves, and the benchmarks import this in Node.
import { layoutNotation, type ChordNotesMode } from '../staff/notation-layout';

export interface LayoutTime {
  piece: string;
  presses: number;
  mode: string;
  segments: number;
  /** Milliseconds. */
  best: number;
  median: number;
}

const fullLength = 20_000;

const pieces: Array<[string, (presses: number) => Piece]> = [
  ['plain', (presses) => samplePiece(presses)],
  [
    'dense',
    (presses) => randomPiece(20260, { pressesPerHand: presses / 2, chord: 3, instrument: 'button-accordion-b' }),
  ],
];

/**
 * The best and median of `runs` layouts of each piece and length; `between` runs before
 * each timed layout, outside the time (Node passes a full collection, so that the
 * previous runs' notations are not collected inside the next one's time).
 */
export function layoutTimes(runs = 10, between: () => void = () => undefined): LayoutTime[] {
  const results: LayoutTime[] = [];
  for (const [name, make] of pieces) {
    for (const presses of [fullLength / 16, fullLength / 4, fullLength]) {
      const piece = make(presses);
      const modes: Array<ChordNotesMode | undefined> =
        presses === fullLength ? [undefined, 'full', 'single'] : [undefined];
      for (const mode of modes) {
        const notation = layoutNotation({ ...piece }, mode); // warm-up
        const times: number[] = [];
        for (let r = 0; r < runs; r++) {
          between();
          const started = performance.now();
          layoutNotation({ ...piece }, mode);
          times.push(performance.now() - started);
        }
        times.sort((a, b) => a - b);
        results.push({
          piece: name,
          presses,
          mode: mode ?? 'of the piece',
          segments: notation.segments.R.length + notation.segments.L.length,
          best: times[0] ?? 0,
          median: times[Math.floor(runs / 2)] ?? 0,
        });
      }
    }
  }
  return results;
}

/** The layout figures as lines, with each length's growth over the length a quarter of it. */
export function layoutReport(times: readonly LayoutTime[]): string[] {
  return times.map((t) => {
    const shorter = times.find((s) => s.piece === t.piece && s.mode === t.mode && s.presses * 4 === t.presses);
    const growth = shorter === undefined ? '' : `  ×${(t.median / shorter.median).toFixed(2)} over ${shorter.presses}`;
    return (
      `${t.piece.padEnd(6)} ${String(t.presses).padStart(6)} presses (${String(t.segments).padStart(6)} segments), mode ${t.mode.padEnd(12)} ` +
      `best ${t.best.toFixed(1).padStart(7)} ms  median ${t.median.toFixed(1).padStart(7)} ms${growth}`
    );
  });
}
