// Figures for the drawn instrument and the lanes: the cost of one display frame with a
// warm layer cache, for each built-in instrument with the generated 20,000-press piece at
// its densest 3 s, at 1280 × 720 and 1920 × 1080, pixel ratio 1 and 2, in the program's
// own WebKitGTK web view and in Chromium; and the layer misses over 1,000 steady frames.
// Prints figures only. Needs the test build (see the README).
// Run: npx tsx tools/bench/views-bench.ts [frames]
import { cpus, loadavg } from 'node:os';
import { inProgram, viewsProbe } from './bench-start';
import { openAudioPage } from '../../ui/testing/browser';
import type * as Bench from '../../ui/views/testing/instrument-bench';

type Cost = ReturnType<typeof Bench.frameCost>;
type Measure = (id: string, width: number, height: number, ratio: number, frames: number) => Promise<Cost>;

const frames = Number(process.argv[2] ?? 1000);
const instruments = ['button-accordion-b', 'button-accordion-c', 'piano-accordion'];
const sizes: Array<[number, number, number]> = [
  [1280, 720, 1],
  [1280, 720, 2],
  [1920, 1080, 1],
  [1920, 1080, 2],
];

const ms = (value: number): string => value.toFixed(3).padStart(7);

async function report(engine: string, measure: Measure): Promise<void> {
  console.log(
    `\n${engine}: ms per frame, mean over ${frames} frames | over the fastest fifth of them (load average ${loadavg()[0]!.toFixed(1)} on ${cpus().length} cores)`,
  );
  console.log(
    `${'instrument'.padEnd(20)} ${'size'.padEnd(14)} ${'lanes'.padStart(7)} ${'instr.'.padStart(7)} ${'both'.padStart(7)} | ${'lanes'.padStart(7)} ${'instr.'.padStart(7)} ${'both'.padStart(7)}  misses  sprites  presses in 3 s`,
  );
  for (const id of instruments) {
    for (const [w, h, ratio] of sizes) {
      const got = await measure(id, w, h, ratio, frames);
      console.log(
        `${id.padEnd(20)} ${`${w}×${h} @${ratio}`.padEnd(14)} ${ms(got.all.lanes)} ${ms(got.all.instrument)} ${ms(got.all.total)} | ${ms(got.best.lanes)} ${ms(got.best.instrument)} ${ms(got.best.total)}  ${String(got.misses).padStart(6)}  ${String(got.spritesMade).padStart(7)}  ${got.pressesInWindow}`,
      );
    }
  }
}

await inProgram({ probe: viewsProbe }, async ({ program }) => {
  await report("WebKitGTK (the program's web view)", (...args) =>
    program.session.run<Cost>('return velmoraViews.bench.frameCost(...args);', ...args),
  );
});

const chromium = await openAudioPage();
try {
  await report('Chromium', (...args) =>
    chromium.run(async ({ load }, a) => {
      const bench = await load<typeof Bench>('/ui/views/testing/instrument-bench.ts');
      return bench.frameCost(...(a as Parameters<typeof Bench.frameCost>));
    }, args),
  );
} finally {
  await chromium.close();
}
