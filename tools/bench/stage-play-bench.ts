// Figures for the stage while a dense piece plays, in the program's own WebKitGTK web view:
// the stage's frame loop on a canvas where the player's stage lies, the generated 20,000-press
// piece at its densest, at 200 % tempo; the window at 1280 × 800 and 1920 × 1080; everything
// shown, then without the staff, then without staff and lanes; each on the stage's stacked
// canvases and, right after under the same load, drawn whole on one canvas as the stage did
// before it kept its parts apart. Prints display frames a second,
// the loop's script ms a frame, the longest gap between two frames, the most staff tiles drawn
// on one frame and how many tiles frames drew only because they showed them (late), and under
// each line the share of a core each process took (the window's, the page's, the X server).
// `--shown NAME` and `--screen NAME` keep one of each, for back-to-back runs of one case;
// `--compositing` runs the web view with WebKit's accelerated compositing, which the program turns off.
// Needs the test build. Run: npx tsx tools/bench/stage-play-bench.ts [seconds] [--shown everything] [--screen layers] [--compositing]
import { cpus, loadavg } from 'node:os';
import { x11 } from '../../host/tests/e2e/harness';
import { inProgram, viewsProbe } from './bench-start';
import { cpuSample, cpuShares, sharesLine } from './process-cpu';

const seconds = Number(process.argv[2] ?? 12);
const option = (name: string): string | undefined => {
  const at = process.argv.indexOf(name);
  return at < 0 ? undefined : process.argv[at + 1];
};
/** The player's bars above the stage at these window sizes. */
const top = 252;
const sizes: Array<[number, number]> = [
  [1280, 800],
  [1920, 1080],
];

interface Figures {
  fps: number;
  scriptMedian: number;
  scriptP95: number;
  longest: number;
  tilesMost: number;
  tilesShownMissing: number;
}

const variants = (
  [
    ['everything', { staff: true, lanes: true }],
    ['no staff', { staff: false, lanes: true }],
    ['instrument', { staff: false, lanes: false }],
  ] as Array<[string, { staff: boolean; lanes: boolean }]>
).filter(([name]) => [undefined, name].includes(option('--shown')));

const screens = (['layers', 'one canvas'] as const).filter((name) =>
  [undefined, name as string].includes(option('--screen')),
);

const compositing = process.argv.includes('--compositing');

const start = { probe: viewsProbe, env: () => (compositing ? { WEBKIT_DISABLE_COMPOSITING_MODE: '0' } : {}) };
await inProgram(start, async ({ program, player }) => {
  console.log(
    `the stage's loop in the WebKitGTK web view${compositing ? ' with accelerated compositing' : ''}, ${seconds} s of the densest part at 200 % (the first second left out)`,
  );
  console.log(
    `${'window'.padEnd(12)} ${'shown'.padEnd(11)} ${'screen'.padEnd(10)} ${'fps'.padStart(6)} ${'script median'.padStart(14)} ${'p95'.padStart(6)} ${'longest gap'.padStart(12)} ${'tiles/frame'.padStart(11)} ${'shown late'.padStart(10)}  load`,
  );
  for (const [w, h] of sizes) {
    x11(player.display, 'xdotool', ['windowsize', '--sync', player.window, String(w), String(h)]);
    await program.session.run(
      'while (innerWidth !== args[0] || innerHeight !== args[1]) await new Promise((done) => requestAnimationFrame(done)); return null;',
      w,
      h,
    );
    // A first run warms the page's code and the staff's pictures, so that neither way pays for it.
    await program.session.run('return await velmoraViews.stage.playCost(...args);', w, h - top, top, 3, 2);
    // The two ways take turns at going first, so that a change of load falls on both alike.
    for (const [index, [name, layers]] of variants.entries())
      for (const screen of index % 2 === 0 ? screens : [...screens].reverse()) {
        const before = cpuSample(process.pid);
        const started = performance.now();
        const got = await program.session.run<Figures>(
          'return await velmoraViews.stage.playCost(...args);',
          w,
          h - top,
          top,
          seconds,
          2,
          layers,
          screen,
        );
        console.log(
          `${`${w}×${h}`.padEnd(12)} ${name.padEnd(11)} ${screen.padEnd(10)} ${got.fps.toFixed(1).padStart(6)} ${`${got.scriptMedian.toFixed(1)} ms`.padStart(14)} ${got.scriptP95.toFixed(1).padStart(6)} ${`${got.longest.toFixed(0)} ms`.padStart(12)} ${String(got.tilesMost).padStart(11)} ${String(got.tilesShownMissing).padStart(10)}  ${loadavg()[0]!.toFixed(1)} on ${cpus().length} cores`,
        );
        const spent = (performance.now() - started) / 1000;
        console.log(`${''.padEnd(12)} cpu: ${sharesLine(cpuShares(before, cpuSample(process.pid), spent))}`);
      }
  }
});
