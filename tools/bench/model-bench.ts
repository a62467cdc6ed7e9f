// Figures for the piece reader, the validator and the tempo arithmetic on a long
// generated piece: `readPiece` beside the inflating and `JSON.parse` of the same entries,
// measured in turn in one run, in Node and then in the program's own web view (which
// needs the test build: VELMORA_PROBE=1 npm run build, -DVELMORA_TESTS=ON). Prints
// figures only; nothing here passes or fails on speed.
// Run: npx tsx tools/bench/model-bench.ts [--node]
import { loadavg } from 'node:os';
import { inProgram, viewsProbe } from './bench-start';
import { readPiece } from '../../ui/model/reader';
import { TempoMap, barBeatAt } from '../../ui/model/tempo';
import { pieceArchive } from '../../ui/model/testing/archive';
import { samplePiece } from '../../ui/model/testing/pieces';
import { readTimes } from '../../ui/model/testing/read-timing';
import type { ReadTimes } from '../../ui/model/testing/read-timing';
import { validatePiece } from '../../ui/model/validate';

const eventCount = 20_000;
const calls = 1_000_000;

function measure(label: string, repeat: number, run: () => void): void {
  run(); // warm-up
  const started = performance.now();
  for (let i = 0; i < repeat; i++) run();
  const total = performance.now() - started;
  console.log(`${label.padEnd(44)} ${(total / repeat).toFixed(3).padStart(10)} ms per run (${repeat} runs)`);
}

const load = (): string =>
  loadavg()
    .map((l) => l.toFixed(1))
    .join(', ');

function printRead(where: string, t: ReadTimes): void {
  console.log(
    `${where}: readPiece (${t.events} events, ${(t.archiveBytes / 1024).toFixed(1)} KiB) median ${t.read.toFixed(1)} ms; ` +
      `inflate + JSON.parse of the same entries ${t.floor.toFixed(1)} ms; ratio ${(t.read / t.floor).toFixed(2)} (load ${load()})`,
  );
}

printRead('Node', readTimes(eventCount));

const archive = pieceArchive(samplePiece(eventCount), 6);
const { doc } = readPiece(archive);
measure(`validatePiece (${eventCount} events)`, 10, () => {
  validatePiece(doc);
});

const { ppq, tempo, timeSignatures } = doc.score;
const tempoMap = new TempoMap(ppq, [...tempo, { tick: ppq * 64, bpm: 72 }, { tick: ppq * 128, bpm: 132 }]);
const signatures = [...timeSignatures, { tick: ppq * 48, num: 5, den: 8 }, { tick: ppq * 96, num: 4, den: 4 }];
const lastTick = doc.manifest.lengthTicks ?? ppq * 1000;

let sink = 0;
measure(`${calls} tickToSeconds calls`, 1, () => {
  for (let i = 0; i < calls; i++) sink += tempoMap.tickToSeconds((i * 7919) % lastTick);
});
measure(`${calls} barBeatAt calls`, 1, () => {
  for (let i = 0; i < calls; i++) sink += barBeatAt((i * 7919) % lastTick, ppq, signatures).bar;
});
// Keeps the loops from being optimised away.
if (Number.isNaN(sink)) console.log('unexpected NaN');

if (!process.argv.includes('--node')) {
  await inProgram({ probe: viewsProbe }, async ({ program }) =>
    printRead(
      'web view',
      await program.session.run<ReadTimes>('return velmoraViews.model.readTimes(args[0]);', eventCount),
    ),
  );
}
