// Figures for the playback plan and the engine's scheduler: the cost of
// `buttonStatesAt` at the densest moment of each piece, the cost of one scheduler
// tick while a piece plays through, and the number of voices sounding at once.
// Prints figures only. Run: npx tsx tools/bench/audio-bench.ts
//
// The engine runs in Node against a stand-in audio context (./fake-audio), so the
// tick figures are the engine's own work, not the audio graph's; the stand-in has
// no decoder, so every voice is a synthesized one (two oscillators). A lone tick of
// tens of milliseconds in the max column is a garbage-collection pause of the process,
// not the scheduler (the ticks around it cost microseconds).
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { createServer } from 'vite';
import { buildPlan, buttonStatesAt, modeAt } from '../../ui/model/plan';
import type { PlaybackPlan } from '../../ui/model/plan';
import { readPiece } from '../../ui/model/reader';
import { randomPiece } from '../../ui/model/testing/pieces';
import type { Piece } from '../../ui/model/documents';
import type { TickTimer } from '../../ui/audio/engine';
import { FakeAudioContext, installFakeNodeConstructors } from './fake-audio';

type EngineModule = typeof import('../../ui/audio/engine');

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const demoDir = join(root, 'build', 'public', 'demo');

function pieces(): Array<[string, Piece]> {
  const found: Array<[string, Piece]> = [];
  if (existsSync(demoDir)) {
    for (const file of readdirSync(demoDir)
      .filter((f) => f.endsWith('.velp'))
      .sort()) {
      found.push([file, readPiece(readFileSync(join(demoDir, file))).doc]);
    }
  }
  if (found.length === 0) console.log(`no demo archives in ${demoDir}: generated piece only`);
  found.push(['generated, 20,000 presses', randomPiece(20260, { pressesPerHand: 10_000, chord: 3 })]);
  return found;
}

const micro = (ms: number): string => `${(ms * 1000).toFixed(2)} µs`;

function percentile(sorted: readonly number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] ?? 0;
}

const shown = { R: false, L: false };

/** The press start (or just after it) at which the most buttons are lit. */
function densestMoment(plan: PlaybackPlan): { time: number; lit: number } {
  let best = { time: 0, lit: -1 };
  for (const p of plan.presses) {
    for (const time of [p.start, p.start + 1e-6]) {
      const states = buttonStatesAt(plan, time, 1, shown, { R: 'main', L: modeAt(plan, time, 'ready') });
      const lit = states.R.size + states.L.size;
      if (lit > best.lit) best = { time, lit };
    }
  }
  return best;
}

function benchButtonStates(plan: PlaybackPlan): string {
  const { time, lit } = densestMoment(plan);
  const modes = { R: 'main', L: modeAt(plan, time, 'ready') };
  const runs = 20_000;
  for (let i = 0; i < 2000; i++) buttonStatesAt(plan, time, 1, shown, modes);
  const t0 = performance.now();
  for (let i = 0; i < runs; i++) buttonStatesAt(plan, time, 1, shown, modes);
  const perCall = (performance.now() - t0) / runs;
  return `buttonStatesAt at ${time.toFixed(3)} s (${lit} buttons lit, duplicates on): ${micro(perCall)} per call`;
}

class SteppedTimer implements TickTimer {
  tick: (() => void) | undefined;
  start(tick: () => void): () => void {
    this.tick = tick;
    return () => {
      this.tick = undefined;
    };
  }
}

async function benchTicks(engines: EngineModule, plan: PlaybackPlan, loop: boolean): Promise<string> {
  const ctx = new FakeAudioContext();
  const timer = new SteppedTimer();
  const engine = new engines.PlaybackEngine({ audio: ctx as unknown as AudioContext, timer });
  await engine.ready;
  engine.load(plan.presses, plan.curve, plan.duration, plan.beats);
  engine.metronome = true;
  // A loop over the last quarter, played through four times.
  const loopStart = plan.duration * 0.75;
  if (loop) engine.setLoop({ start: loopStart, end: plan.duration });
  await engine.play();
  const period = engines.SCHEDULER_PERIOD_MS / 1000;
  const until = loop ? 4 * (plan.duration - loopStart) + 1 : plan.duration + 1;
  const costs: number[] = [];
  let peakVoices = 0;
  for (let clock = period; clock < until && engine.isPlaying; clock += period) {
    ctx.advance(clock);
    const t0 = performance.now();
    timer.tick?.();
    costs.push(performance.now() - t0);
    peakVoices = Math.max(peakVoices, ctx.liveVoices());
  }
  engine.pause();
  const sorted = [...costs].sort((a, b) => a - b);
  const mean = costs.reduce((a, b) => a + b, 0) / costs.length;
  return (
    `${loop ? 'looped ' : ''}scheduler tick over ${costs.length} ticks: mean ${micro(mean)}, median ${micro(percentile(sorted, 0.5))}, ` +
    `p99 ${micro(percentile(sorted, 0.99))}, max ${micro(sorted.at(-1) ?? 0)}; peak live voices ${peakVoices}`
  );
}

async function main(): Promise<void> {
  installFakeNodeConstructors();
  // The engine imports its recordings as asset addresses, which only a Vite transform resolves.
  const vite = await createServer({
    configFile: false,
    root,
    appType: 'custom',
    logLevel: 'error',
    server: { middlewareMode: true, hmr: false, ws: false, watch: null },
    optimizeDeps: { noDiscovery: true, include: [] },
  });
  try {
    const engines = (await vite.ssrLoadModule('/ui/audio/engine.ts')) as EngineModule;
    for (const [name, piece] of pieces()) {
      const t0 = performance.now();
      const plan = buildPlan(piece);
      const built = performance.now() - t0;
      console.log(
        `\n${name}: ${plan.presses.length} presses, ${plan.beats.length} beats, ${plan.duration.toFixed(1)} s`,
      );
      console.log(`  buildPlan: ${built.toFixed(2)} ms`);
      console.log(`  ${benchButtonStates(plan)}`);
      console.log(`  ${await benchTicks(engines, plan, false)}`);
      console.log(`  ${await benchTicks(engines, plan, true)}`);
    }
  } finally {
    await vite.close();
  }
}

await main();
