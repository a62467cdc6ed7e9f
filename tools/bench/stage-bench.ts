// Figures for the stage's frame composer: one composed frame (background, staff, lanes,
// instrument; caption and site line on video frames) at the densest 3 s of the generated
// 20,000-press piece (once more with 20,000 labels, spread and piled), in the program's own
// WebKitGTK web view. Needs the test build.
// Run: npx tsx tools/bench/stage-bench.ts [passes]
import { cpus, loadavg } from 'node:os';
import { inProgram, viewsProbe } from './bench-start';

const passes = Number(process.argv[2] ?? 4);
const all = { staff: true, lanes: true };
const cases: Array<[string, number, number, number, boolean, { staff: boolean; lanes: boolean; labels?: boolean }]> = [
  ['screen 1280 × 720 @1', 1280, 720, 1, false, all],
  ['screen 1280 × 720 @1, 20,000 labels', 1280, 720, 1, false, { ...all, labels: true }],
  ['screen 1280 × 720 @2', 1280, 720, 2, false, all],
  ['video 960 × 540 @2 (1920 × 1080)', 960, 540, 2, true, all],
  ['video 540 × 960 @2 (1080 × 1920)', 540, 960, 2, true, all],
  ['video 960 × 540 @2, no staff', 960, 540, 2, true, { staff: false, lanes: true }],
  ['video 960 × 540 @2, no staff, no lanes', 960, 540, 2, true, { staff: false, lanes: false }],
];

await inProgram({ probe: viewsProbe }, async ({ program }) => {
  console.log(
    `composeFrame in the WebKitGTK web view, ms per frame, the densest 3 s played ${passes} times at 60 (screen) or 30 (video) frames a second (load average ${loadavg()[0]!.toFixed(1)} on ${cpus().length} cores)`,
  );
  console.log(`${'frame'.padEnd(34)} ${'median'.padStart(7)} ${'p95'.padStart(7)} ${'mean'.padStart(7)}`);
  for (const [name, w, h, ratio, video, layers] of cases) {
    const got = await program.session.run<{ median: number; p95: number; mean: number }>(
      'return await velmoraViews.stage.composeCost(...args);',
      w,
      h,
      ratio,
      video,
      passes,
      layers,
    );
    console.log(
      `${name.padEnd(34)} ${got.median.toFixed(2).padStart(7)} ${got.p95.toFixed(2).padStart(7)} ${got.mean.toFixed(2).padStart(7)}`,
    );
  }
  const parts = await program.session.run<Record<string, number>>(
    'return await velmoraViews.stage.composeParts(...args);',
    960,
    540,
    2,
    true,
    passes,
  );
  console.log('\nwhere the 960 × 540 @2 video frame goes, mean ms per part drawn alone (less a read-back alone):');
  for (const [name, ms] of Object.entries(parts))
    if (name !== 'flush') console.log(`  ${name.padEnd(12)} ${ms.toFixed(2).padStart(6)}`);
});
