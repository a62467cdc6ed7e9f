// Figures for the grand-staff layout: `layoutNotation` of a 200-bar piece and of the
// generated 20,000-event piece, in each chord-notes mode. The layout is cached per
// piece, so every run lays out a fresh copy of the piece record. Prints timings only.
// Run: npx tsx --expose-gc tools/bench/notation-bench.ts
import { performance } from 'node:perf_hooks';
import type { Piece } from '../../ui/model/documents';
import { samplePiece } from '../../ui/model/testing/pieces';
import { layoutNotation } from '../../ui/views/notation-layout';
import type { ChordNotesMode } from '../../ui/views/notation-layout';

const collect: () => void = (globalThis as { gc?: () => void }).gc ?? (() => undefined);

function measure(label: string, repeat: number, run: () => void): void {
  run(); // warm-up
  const times: number[] = [];
  for (let i = 0; i < repeat; i++) {
    // The previous runs' notations stay reachable through the layout cache until a full
    // collection; collecting them outside the timed part keeps that cost out of each run.
    collect();
    const started = performance.now();
    run();
    times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  const [best, median, worst] = [times[0], times[Math.floor(times.length / 2)], times[times.length - 1]].map((t) => (t ?? 0).toFixed(1).padStart(7));
  console.log(`${label.padEnd(52)} min ${best} ms  median ${median} ms  max ${worst} ms  (${repeat} runs)`);
}

// The fixture writes a bar of 3/4 as six eighths in each hand: twelve presses a bar.
const pieces: Array<[string, Piece]> = [
  ['200 bars (2,400 presses)', samplePiece(200 * 12)],
  ['20,000 presses (1,667 bars)', samplePiece(20_000)],
];

for (const [name, piece] of pieces) {
  const notation = layoutNotation({ ...piece });
  const segments = notation.segments.R.length + notation.segments.L.length;
  console.log(`${name}: ${notation.bars.length} bars, ${segments} segments`);
  for (const mode of [undefined, 'full', 'single'] as Array<ChordNotesMode | undefined>) {
    measure(`layoutNotation ${name}, mode ${mode ?? 'of the piece'}`, 20, () => {
      layoutNotation({ ...piece }, mode);
    });
  }
}
