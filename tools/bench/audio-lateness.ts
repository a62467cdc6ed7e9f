// How far ahead of the audio clock the engine hands each sound over (sample players,
// synthesized voices and clicks), whether every press due starts at its time, and how far
// apart the scheduler's ticks come, while the generated 20,000-press piece plays at 200 %
// tempo with the metronome on. Four scenes:
//   chromium   the engine alone in Chromium on a real AudioContext, the page's thread kept
//              busy meanwhile (a 10 ms task every 50 ms);
//   webview    the real program (test build), its stage drawing the piece on the B-griff
//              button accordion;
//   minimised  the same with the window minimised after the first seconds;
//   covered    the same with another window over it after the first seconds;
//   stalls     the same, the page's thread held once for 0.5, 1.5, 3 and 5 s in turn (each
//              from a start of its own), with what sounded twice, late or not at all.
// A sound handed over at or after the clock's time starts late. Prints figures only.
// Run: npx tsx tools/bench/audio-lateness.ts [scene ...] [seconds]
// (default: every scene; 200 s of playing in the web view, 60 s minimised or covered, 20 s in Chromium,
// 10 s before and after each stall; a number given is the seconds of every scene chosen).
import { loadavg } from 'node:os';

import {
  cover,
  denseLateness,
  importVoiceWatch,
  minimise,
  startDenseScene,
  visibility,
} from '../../host/tests/e2e/dense-scene';
import { waitFor } from '../../host/tests/e2e/harness';
import { openAudioPage } from '../../ui/testing/browser';
import type { Overdue } from '../../ui/audio/engine';
import type { Lateness } from '../../ui/audio/testing/voice-watch';
import { inProgram } from './bench-start';

type Engine = typeof import('../../ui/audio/engine');
type Plan = typeof import('../../ui/model/plan');
type Pieces = typeof import('../../ui/model/testing/pieces');
type Watch = typeof import('../../ui/audio/testing/voice-watch');

const scenes = ['chromium', 'webview', 'minimised', 'covered', 'stalls'] as const;
type Scene = (typeof scenes)[number];
const chosen = process.argv.slice(2).filter((a): a is Scene => (scenes as readonly string[]).includes(a));
const given = process.argv
  .slice(2)
  .map(Number)
  .find((n) => n > 0);
const secondsOf: Record<Scene, number> = {
  chromium: given ?? 20,
  webview: given ?? 200,
  minimised: given ?? 60,
  covered: given ?? 60,
  stalls: given ?? 10,
};

const ms = (s: number): string => `${(s * 1000).toFixed(1)} ms`;

function print(scene: string, seconds: number, f: Lateness, extra = ''): void {
  console.log(`\n${scene}: ${seconds} s of playing${extra} (load average ${loadavg()[0]!.toFixed(1)})`);
  console.log(
    `  sounds handed over: ${f.sample} sample players, ${f.synth} synthesized oscillators, ${f.click} clicks`,
  );
  const when = f.lateAt.length > 0 ? ` (the first: ${f.lateAt.slice(0, 8).join('; ')})` : '';
  console.log(`  late (handed over at or after their time): ${f.late}${when}; least lead ${ms(f.leastLead)}`);
  console.log(`  presses due meanwhile: ${f.expected} voices, of which not started at their time: ${f.unstarted}`);
  console.log(`  voices heard twice over: ${f.twice}`);
  if (f.overdue) console.log(`  the engine's own count: ${f.overdue.late} late, ${f.overdue.lost} lost`);
  const over = (gaps: Record<string, number>) =>
    Object.entries(gaps)
      .map(([s, n]) => `${n} ≥ ${s}`)
      .join(', ');
  console.log(
    `  ticks: ${f.ticks}; gaps on the audio clock: median ${ms(f.medianGap)}, longest ${ms(f.longestGap)}; ${over(f.gapsOver)}`,
  );
  console.log(
    `         gaps on the page's clock:  median ${ms(f.wallGaps.median)}, longest ${ms(f.wallGaps.longest)}; ${over(f.wallGaps.over)}`,
  );
  const longest = [...f.stalls].sort((a, b) => b.ms - a.ms).slice(0, 10);
  if (longest.length > 0) console.log(`  the longest stretches without a tick (of ${f.stalls.length} ≥ 150 ms):`);
  for (const s of longest) {
    console.log(
      `    at ${s.at.toFixed(1)} s: ${s.ms.toFixed(0)} ms, ${s.frames} frames, their script ${s.scriptMs.toFixed(1)} ms (longest ${s.longestFrameMs.toFixed(1)} ms)`,
    );
  }
}

async function chromium(seconds: number): Promise<void> {
  const page = await openAudioPage();
  try {
    const f = await page.run<number, Lateness>(async ({ load }, playSeconds) => {
      const { PlaybackEngine } = await load<Engine>('/ui/audio/engine.ts');
      const { buildPlan } = await load<Plan>('/ui/model/plan.ts');
      const { randomPiece } = await load<Pieces>('/ui/model/testing/pieces.ts');
      const watch = await load<Watch>('/ui/audio/testing/voice-watch.ts');
      const plan = buildPlan(
        randomPiece(20260, { pressesPerHand: 10_000, chord: 3, instrument: 'button-accordion-b' }),
      );
      const engine = new PlaybackEngine();
      await engine.ready;
      engine.load(plan.presses, plan.curve, plan.duration, plan.beats);
      engine.metronome = true;
      engine.setRate(2);
      const busy = setInterval(() => {
        const until = performance.now() + 10;
        while (performance.now() < until);
      }, 50);
      const stop = watch.watchVoices();
      await engine.play();
      await new Promise((done) => setTimeout(done, playSeconds * 1000));
      const mapping = watch.mappingOf(engine);
      const overdue = engine.overdue;
      engine.pause();
      clearInterval(busy);
      const figures = watch.lateness(stop(), plan.presses, mapping, overdue);
      await engine.close();
      return figures;
    }, seconds);
    print('Chromium, the engine alone, page thread busy', seconds, f);
  } finally {
    await page.close();
  }
}

/** How the window spends the scene after its first seconds of drawing. */
type Window = 'shown' | 'minimised' | 'covered';

async function webview(seconds: number, shown: Window): Promise<void> {
  await inProgram({ probe: null }, async ({ program, player }) => {
    const { session } = program;
    await importVoiceWatch(session);
    await startDenseScene(session);
    const clock = () => session.run<number>('return velmoraShell.engineOf().outputTap.context.currentTime;');
    const started = await clock();
    const until = (at: number) =>
      waitFor(`clock ${at}`, async () => ((await clock()) >= at ? true : undefined), (at - started) * 4000 + 60_000);
    let extra = '';
    if (shown === 'shown') {
      await until(started + seconds);
    } else {
      await until(started + 3);
      let uncover: (() => Promise<void>) | undefined;
      if (shown === 'minimised') await minimise(player.display, session, player.window);
      else uncover = await cover(player.display, player.window);
      const from = await clock();
      await until(from + seconds);
      extra = `, the last ${seconds} s ${shown} (the page ${await visibility(session)})`;
      await uncover?.();
    }
    const f = await denseLateness(session);
    const played = (await clock()) - started;
    print(`WebKitGTK, the program, ${shown === 'shown' ? 'stage drawing' : shown}`, Math.round(played), f, extra);
  });
}

/** Each stall from a start of its own: `seconds` of piece time played before it and after it. */
async function stalls(seconds: number): Promise<void> {
  await inProgram({ probe: null }, async ({ program }) => {
    const { session } = program;
    await importVoiceWatch(session);
    const position = () => session.run<number>('return velmoraShell.engineOf().position;');
    const reach = async (at: number) =>
      waitFor(`piece time ${at}`, async () => ((await position()) >= at ? true : undefined), at * 1000 + 60_000);
    const overdue = () => session.run<Overdue>('return velmoraShell.engineOf().overdue;');
    for (const hold of [0.5, 1.5, 3, 5]) {
      const before = await overdue();
      await startDenseScene(session);
      await reach(seconds);
      await session.run(
        `const until = performance.now() + ${hold * 1000}; while (performance.now() < until); return null;`,
      );
      await reach((await position()) + seconds);
      const f = await denseLateness(session);
      // The engine counts over its life; each stall's own are what it added.
      const after = f.overdue ?? before;
      const own = { late: after.late - before.late, lost: after.lost - before.lost };
      print(`WebKitGTK, the program, the page held ${hold} s once`, seconds, { ...f, overdue: own });
    }
  });
}

console.log('generated 20,000-press piece, B-griff button accordion, tempo 200 %, metronome on');
for (const scene of chosen.length > 0 ? chosen : scenes) {
  if (scene === 'chromium') await chromium(secondsOf.chromium);
  else if (scene === 'stalls') await stalls(secondsOf.stalls);
  else await webview(secondsOf[scene], scene === 'webview' ? 'shown' : scene);
}
