// Figures for the grand staff in the program's own WebKitGTK web view: `layoutNotation`
// of the plain and the dense generated pieces at 1/16, 1/4 and all of their 20,000
// presses (and in each chord-notes mode at full length), the time of
// one `drawNotation` call for a 1920 × 1080 frame's staff band on a 200-bar and a
// 2,000-bar piece, and the most bars one frame visits. Needs the test build
// (VELMORA_PROBE=1 npm run build, -DVELMORA_TESTS=ON). Prints figures only.
// Run: npx tsx tools/bench/staff-bench.ts [frames]
import { loadavg } from 'node:os';
import { webViewChecks } from '../../host/tests/e2e/harness';
import { layoutReport } from '../../ui/views/testing/layout-timing';
import type { LayoutTime } from '../../ui/views/testing/layout-timing';
import { inProgram, viewsProbe } from './bench-start';

const frames = Number(process.argv[2] ?? 600);

await inProgram({ probe: viewsProbe }, async ({ program }) => {
  const results = await webViewChecks(() => program.session, 'staff')('drawTimes', frames);
  const layouts = await program.session.run<LayoutTime[]>('return velmoraViews.layout.layoutTimes();');
  console.log(
    `layoutNotation in the web view, fresh piece record each run (load ${loadavg()
      .map((l) => l.toFixed(1))
      .join(', ')})`,
  );
  for (const line of layoutReport(layouts)) console.log(`  ${line}`);
  console.log(`drawNotation in the web view, 1920 × 360 staff band of a 1920 × 1080 frame, ${frames} frames`);
  for (const r of results) {
    console.log(
      `${String(r.bars).padStart(5)} bars: median ${r.median.toFixed(3)} ms, p95 ${r.p95.toFixed(3)} ms, max ${r.max.toFixed(3)} ms; at most ${r.barsVisited} bars visited a frame`,
    );
  }
});
