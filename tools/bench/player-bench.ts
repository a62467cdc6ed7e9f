// Figures for the player in the real program (test build, -DVELMORA_TESTS=ON): start to the
// first painted player beside a bare WebKitGTK window with an empty page, both warm; choosing
// a demo to its first stage frame; the shell's renders and the display's frames per second
// while a demo plays; the memory of the process tree with a demo playing.
// Run: npx tsx tools/bench/player-bench.ts [runs] [start]   (quieter: taskset -c 6,7 npx tsx ...);
// "start" measures the start-up alone. With G_MESSAGES_DEBUG=velmora-player the start also shows
// the host's steps, from the process's start, and the window's frames drawn while the page loads.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { resolve } from 'node:path';

import { median, treeMemory } from '../../host/bench/process-tree';
import {
  type Display,
  homeEnv,
  launchProgram,
  openWorkspace,
  registerTestOpener,
  startPlain,
  waitFor,
} from '../../host/tests/e2e/harness';
import { playDemo } from './bench-start';
import { countFrames } from './page-frames';

const runs = Number(process.argv[2] ?? 7);
const startOnly = process.argv[3] === 'start';
const demos = ['button-accordion-demo', 'piano-accordion-demo', 'ode-to-joy'];

/** The bare window, built from its C source beside this file when missing or older. */
function bareWebview(): string {
  const source = resolve(import.meta.dirname, 'bare-webview.c');
  const binary = resolve(import.meta.dirname, '../../build/bench/bare-webview');
  if (!existsSync(binary) || statSync(binary).mtimeMs < statSync(source).mtimeMs) {
    mkdirSync(resolve(binary, '..'), { recursive: true });
    const flags = spawnSync('pkg-config', ['--cflags', '--libs', 'webkitgtk-6.0'], { encoding: 'utf8' })
      .stdout.trim()
      .split(/\s+/);
    const built = spawnSync('cc', ['-O2', '-o', binary, source, ...flags], { encoding: 'utf8' });
    if (built.status !== 0) throw new Error(`building the bare window: ${built.stderr}`);
  }
  return binary;
}

/** Milliseconds from the start of the bare window's process to its first painted frame. */
async function bareStart(display: Display, home: string, binary: string): Promise<number> {
  const started = Date.now();
  const child = spawn(binary, [], { env: { ...display.env, ...homeEnv(home) }, stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  child.stdout.on('data', (chunk: Buffer) => (out += chunk.toString()));
  const code = await new Promise<number | null>((done) => child.on('exit', done));
  if (code !== 0 || !/^\d+/.test(out)) throw new Error(`the bare window ended with ${code}: ${out}`);
  return Number(out.trim()) - started;
}

interface PlayerStart {
  readonly wall: number;
  /** The page's part, from its navigation to the painted frame, and its steps, all from its navigation. */
  readonly page: number;
  /**
   * The page's document in and parsed. It and the start script come over the asset scheme, whose
   * answers are read out on the host's event loop: they wait while it draws the window's frames.
   */
  readonly parsed: number;
  /** The start script fetched, compiled and run: the document is ready. */
  readonly ready: number;
  /** The top bar in the document: the first render made. */
  readonly rendered: number;
  /** The host's start marks by step, in milliseconds from the process's start (when it writes them). */
  readonly host: ReadonlyMap<string, number>;
}

const framesWhileLoading = 'window frames drawn while the page loads';

/**
 * The host's start marks ("velmora-player: start: STEP at T ms"): each step's first time, and the
 * window's frames drawn between the page's load starting and its end, counted and summed.
 */
function hostMarks(stderr: string): Map<string, number> {
  const marks = new Map<string, number>();
  let frames = 0;
  let drawing = 0;
  for (const [, step = '', at = ''] of stderr.matchAll(/: start: (.+) at ([\d.]+) ms$/gm)) {
    const drawn = /^window frame drawn in ([\d.]+) ms$/.exec(step);
    if (drawn && marks.has('page load started') && !marks.has('page loaded')) {
      frames += 1;
      drawing += Number(drawn[1]);
    }
    const name = step.startsWith('serving /assets/') && step.endsWith('.js') ? 'start script asked for' : step;
    if (!drawn && !marks.has(name)) marks.set(name, Number(at));
  }
  if (marks.size > 0) marks.set(framesWhileLoading, frames).set('their drawing', drawing);
  return marks;
}

/**
 * Milliseconds from the start of the player's process until its top bar and stage area were
 * painted, and of that the page's part with its steps.
 */
async function playerStart(display: Display, home: string, opened: string): Promise<PlayerStart> {
  rmSync(opened, { force: true });
  const started = Date.now();
  const program = startPlain(
    display,
    home,
    `let rendered = -1;
     new MutationObserver((_, observer) => {
       if (document.querySelector('.topbar') === null) return;
       rendered = Math.round(performance.now());
       observer.disconnect();
     }).observe(document, { subtree: true, childList: true });
     addEventListener('DOMContentLoaded', async () => {
       const ready = Math.round(performance.now());
       const frame = () => new Promise((done) => requestAnimationFrame(done));
       // The first frame whose animation callbacks find them paints them right after.
       do await frame();
       while (!(document.querySelector('.topbar') && document.querySelector('.stage-wrap')));
       const parsed = Math.round(performance.getEntriesByType('navigation')[0]?.domInteractive ?? -1);
       const marks = [Date.now(), Math.round(performance.now()), parsed, ready, rendered];
       window.velmoraHost.invoke('plugin:opener|open_url', { url: 'https://velmora.kestrune.com/?t=' + marks.join(',') });
     });`,
  );
  try {
    const mark = /t=(\d+),(\d+),(-?\d+),(\d+),(-?\d+)/;
    await waitFor(
      'the painted player',
      () => (existsSync(opened) && mark.test(readFileSync(opened, 'utf8')) ? true : undefined),
      30_000,
    );
    const [wall, page, parsed, ready, rendered] = (mark.exec(readFileSync(opened, 'utf8')) ?? []).slice(1).map(Number);
    return {
      wall: (wall ?? Number.NaN) - started,
      page: page ?? Number.NaN,
      parsed: parsed ?? Number.NaN,
      ready: ready ?? Number.NaN,
      rendered: rendered ?? Number.NaN,
      host: hostMarks(program.stderr()),
    };
  } finally {
    await program.stop();
  }
}

const loadAverage = () => loadavg()[0]!.toFixed(1);

const ms = (values: number[]) => `median ${Math.round(median(values))} ms (${values.map(Math.round).join(', ')})`;

async function main(): Promise<void> {
  const { display, home, close } = await openWorkspace();
  try {
    // ---- Start-up, warm, the two alternating ----
    const binary = bareWebview();
    const opened = registerTestOpener(home);
    await bareStart(display, home, binary);
    await playerStart(display, home, opened);
    const bare: number[] = [];
    const player: number[] = [];
    const page: number[] = [];
    const parsed: number[] = [];
    const ready: number[] = [];
    const rendered: number[] = [];
    const host = new Map<string, number[]>();
    for (let i = 0; i < runs; i++) {
      bare.push(await bareStart(display, home, binary));
      const started = await playerStart(display, home, opened);
      player.push(started.wall);
      page.push(started.page);
      parsed.push(started.parsed);
      ready.push(started.ready);
      rendered.push(started.rendered);
      for (const [step, at] of started.host) host.set(step, [...(host.get(step) ?? []), at]);
    }
    console.log(`start to first painted frame, warm, ${runs} runs each:`);
    console.log(`  bare WebKitGTK window, empty page: ${ms(bare)}`);
    console.log(
      `  player (top bar and stage area):   ${ms(player)}  = ${((median(player) / median(bare) - 1) * 100).toFixed(0)} % more`,
    );
    console.log(`    of which the page, navigation to painted: ${ms(page)}`);
    console.log(`      document fetched and parsed:              ${ms(parsed)}`);
    console.log(`      start script fetched and run:             ${ms(ready)}`);
    console.log(`      first render made:                        ${ms(rendered)}`);
    if (host.size > 0) console.log('    the host, from its process start:');
    for (const [step, values] of host) {
      const figures = step === framesWhileLoading ? `median ${median(values)} (${values.join(', ')})` : ms(values);
      console.log(`      ${`${step}:`.padEnd(44)} ${figures}`);
    }
    console.log(`  player / bare: ${(median(player) / median(bare)).toFixed(2)} (load ${loadAverage()})`);
    if (startOnly) return;

    const program = await launchProgram(display, home);
    try {
      const { session } = program;
      // The old page carries a mark until the new one has replaced it.
      const freshPage = async () => {
        await session.run('window.__oldPage = true; location.reload(); return null;');
        await waitFor('a fresh page', async () =>
          (await session
            .run<boolean>("return !window.__oldPage && document.querySelector('select.demo') !== null;")
            .catch(() => false))
            ? true
            : undefined,
        );
      };
      // ---- Choosing a demo to its first stage frame, each in a fresh page ----
      const opening: Record<string, { composed: number[]; painted: number[] }> = {};
      for (let i = 0; i < 3; i++) {
        for (const id of demos) {
          await freshPage();
          const times = await session.run<{ composed: number; painted: number }>(
            `const menu = document.querySelector('select.demo');
             const start = performance.now();
             let composed;
             // The loop sizes the canvas on its first frame and composes it in the same callback.
             const sized = new Promise((done) => {
               const observer = new MutationObserver(() => {
                 const canvas = document.querySelector('.stage-canvas');
                 if (canvas && canvas.width > 0) { observer.disconnect(); done(); }
               });
               observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['width'] });
             });
             menu.value = args[0];
             menu.dispatchEvent(new Event('change', { bubbles: true }));
             await sized;
             composed = performance.now() - start;
             await new Promise((done) => requestAnimationFrame(done));
             return { composed, painted: performance.now() - start };`,
            id,
          );
          (opening[id] ??= { composed: [], painted: [] }).composed.push(times.composed);
          opening[id].painted.push(times.painted);
        }
      }
      console.log('choosing a demo to its first stage frame (fresh page, 3 runs each):');
      for (const id of demos)
        console.log(`  ${id}: composed ${ms(opening[id]!.composed)}; painted ${ms(opening[id]!.painted)}`);

      // ---- Playing: shell renders, display frames, memory ----
      await freshPage();
      await playDemo(session, 'ode-to-joy');
      const seconds = 10;
      let peak = { rss: 0, pss: 0 };
      const sampler = setInterval(() => {
        const now = treeMemory(program.child.pid ?? 0);
        if (now.pss > peak.pss) peak = now;
      }, 200);
      const playing = await session.run<{ renders: number; updates: number; frames: number; longest: number }>(
        `const { options } = velmoraApp.preact;
         let renders = 0, updates = 0;
         const before = options.diffed;
         // The root view is the component whose element is the app element ("__e" is the
         // element of a diffed node in Preact 10's build).
         const root = document.querySelector('.app');
         options.diffed = (vnode) => {
           if (typeof vnode.type === 'function' && vnode.__e === root) renders++;
           before?.(vnode);
         };
         const stop = velmoraShell.subscribe(() => updates++);
         ${countFrames}
         const { frames, longest } = await countFrames(args[0]);
         stop();
         options.diffed = before;
         return { renders: renders / args[0], updates: updates / args[0], frames, longest };`,
        seconds,
      );
      clearInterval(sampler);
      console.log(`while Ode to Joy plays (${seconds} s):`);
      console.log(
        `  shell renders per second: ${playing.renders.toFixed(1)} (shell updates ${playing.updates.toFixed(1)} per second)`,
      );
      console.log(
        `  display frames per second: ${playing.frames.toFixed(1)}, longest gap ${Math.round(playing.longest)} ms`,
      );
      console.log(
        `  process tree memory, highest while playing: PSS ${Math.round(peak.pss / 1024)} MB, RSS ${Math.round(peak.rss / 1024)} MB`,
      );
    } finally {
      await program.stop();
    }
  } finally {
    await close();
  }
}

await main();
