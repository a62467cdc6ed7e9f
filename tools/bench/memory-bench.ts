// The memory of the real program while a piece plays, per process and per kind of memory:
// Ode to Joy and the generated dense piece (200 % tempo, so its densest stretch comes within
// the run), each in a fresh program, with everything shown and with the staff or the lanes
// switched off (what they hold is the difference). Prints the highest PSS of the process
// tree, and each process's PSS and its kinds (heap, anonymous, libraries, ...) at that moment.
// Every start shares one GL shader cache, as a user's starts do, and a first start fills it:
// the GL drivers keep less of what they compile when they find it there (about 25 MB in the
// window process under Mesa's software rasteriser). `--cold` gives every start an empty one,
// as on a program's first start.
// Needs the test build. Run: npx tsx tools/bench/memory-bench.ts [seconds] [--cold] [piece ...]
//   pieces: ode, dense; e.g. GSK_RENDERER=cairo npx tsx tools/bench/memory-bench.ts 10 ode
import { execSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { processMemory, processTree, treeAlone, type ProcessMemory } from '../../host/bench/process-tree';
import { type Session } from '../../host/tests/e2e/harness';
import { engineProbe, inProgram } from './bench-start';

const options = process.argv.slice(2);
const cold = options.includes('--cold');
const [given, ...named] = options.filter((option) => option !== '--cold');
const seconds = Number(given ?? 12);
const pieces = named.length > 0 ? named : ['ode', 'dense'];
/** The GL shader cache of every start (Mesa's; other drivers keep theirs where they do). */
const shaderCache = mkdtempSync(join(tmpdir(), 'velmora-shader-cache-'));
const shaderEnv = (): NodeJS.ProcessEnv => (cold ? {} : { MESA_SHADER_CACHE_DIR: shaderCache });
const variants: Array<[string, Record<string, boolean>]> = [
  ['everything', {}],
  ['no staff', { staff: false }],
  ['no lanes', { lanes: false }],
];

const open: Record<string, string> = {
  ode: `const menu = document.querySelector('select.demo');
        menu.value = 'ode-to-joy';
        menu.dispatchEvent(new Event('change', { bubbles: true }));`,
  dense: `await velmoraShell.openPiece(velmoraProbe.voices.denseArchive(), 'dense.velp');
          velmoraShell.setTempo(2);`,
};

async function play(session: Session, piece: string, settings: Record<string, boolean>): Promise<void> {
  await session.run(`await import('./assets/app-probe.js'); return null;`);
  await session.run(
    `velmoraShell.patchSettings(args[0]);
     ${open[piece]}
     while (!document.querySelector('.stage-canvas')) await new Promise((done) => requestAnimationFrame(done));
     for (let i = 0; i < 10; i++) await new Promise((done) => requestAnimationFrame(done));
     velmoraShell.togglePlay();
     while (!velmoraShell.playing) await new Promise((done) => setTimeout(done, 20));
     return null;`,
    settings,
  );
}

interface Peak {
  tree: number;
  processes: ProcessMemory[];
  /** The highest of the tree's pages counted once (see `treeAlone`). */
  alone: number;
  fps: number;
}

async function measure(piece: string, settings: Record<string, boolean>): Promise<Peak> {
  return inProgram({ probe: engineProbe, env: shaderEnv }, async ({ program }) => {
    const { session } = program;
    await play(session, piece, settings);
    const root = program.child.pid ?? 0;
    let peak = { tree: 0, processes: [] as ProcessMemory[] };
    let alone = 0;
    let samples = 0;
    const sampler = setInterval(() => {
      const processes = processTree(root)
        .map(processMemory)
        .filter((p) => p !== undefined);
      const tree = processes.reduce((sum, p) => sum + p.pss, 0);
      if (tree > peak.tree) peak = { tree, processes };
      // Reading every page's frame is slower: every fourth sample.
      if (samples++ % 4 === 0) alone = Math.max(alone, treeAlone(root));
    }, 500);
    const frames = await session.run<number>(
      `let frames = 0, running = true;
       const count = () => { frames++; if (running) requestAnimationFrame(count); };
       requestAnimationFrame(count);
       await new Promise((done) => setTimeout(done, args[0] * 1000));
       running = false;
       return frames / args[0];`,
      seconds,
    );
    clearInterval(sampler);
    return { ...peak, alone, fps: frames };
  });
}

const MB = (kB: number) => `${Math.round(kB / 1024)}`;
const load = () =>
  execSync('uptime')
    .toString()
    .trim()
    .replace(/.*load/, 'load');

console.log(
  `${seconds} s playing, highest PSS of the process tree; GSK_RENDERER=${process.env.GSK_RENDERER ?? '(own choice)'}; ` +
    `shader cache ${cold ? 'empty at every start' : 'filled by a first start'}`,
);
if (!cold)
  await inProgram({ probe: engineProbe, env: shaderEnv }, async ({ program }) => {
    await play(program.session, 'ode', {});
    // What the first frames compile is written to the cache in the background.
    await new Promise((done) => setTimeout(done, 3000));
  });
for (const piece of pieces) {
  for (const [name, settings] of variants) {
    const got = await measure(piece, settings);
    const parts = got.processes
      .filter((p) => p.pss >= 1024)
      .map((p) => {
        const kinds = Object.entries(p.kinds)
          .filter(([, kB]) => kB >= 1024)
          .sort((a, b) => b[1] - a[1])
          .map(([kind, kB]) => `${kind} ${MB(kB)}`)
          .join(', ');
        return `    ${p.name.padEnd(16)} ${MB(p.pss).padStart(4)} MB  (${kinds})`;
      });
    console.log(
      `${piece} ${name}: tree PSS ${MB(got.tree)} MB (pages counted once ${MB(got.alone)} MB), ${got.fps.toFixed(1)} frames/s; ${load()}`,
    );
    console.log(parts.join('\n'));
  }
}
rmSync(shaderCache, { recursive: true, force: true });
