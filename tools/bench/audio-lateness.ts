// How far ahead of the audio clock the engine hands each sound over (sample players,
// synthesized voices and clicks), whether every press due starts at its time, and how far
// apart the scheduler's ticks come, while the generated 20,000-press piece plays at 200 %
// tempo with the metronome on. Three scenes:
//   chromium   the engine alone in Chromium on a real AudioContext, the page's thread kept
//              busy meanwhile (a 10 ms task every 50 ms);
//   webview    the real program (test build), its stage drawing the piece on the B-griff
//              button accordion;
//   minimised  the same with the window minimised after the first seconds.
// A sound handed over at or after the clock's time starts late. Prints figures only.
// Run: npx tsx tools/bench/audio-lateness.ts [scene ...] [seconds]
// (default: every scene; 200 s of playing in the web view, 60 s minimised, 20 s in Chromium).
import { loadavg } from 'node:os';

import { importProbe, launchProgram, openWorkspace, waitFor, waitForWindow, x11 } from '../../host/tests/e2e/harness';
import { openAudioPage } from '../../ui/testing/browser';
import type { Lateness } from '../../ui/audio/testing/voice-watch';

type Engine = typeof import('../../ui/audio/engine');
type Plan = typeof import('../../ui/model/plan');
type Pieces = typeof import('../../ui/model/testing/pieces');
type Watch = typeof import('../../ui/audio/testing/voice-watch');

const scenes = ['chromium', 'webview', 'minimised'] as const;
type Scene = (typeof scenes)[number];
const chosen = process.argv.slice(2).filter((a): a is Scene => (scenes as readonly string[]).includes(a));
const given = process.argv.slice(2).map(Number).find((n) => n > 0);
const secondsOf: Record<Scene, number> = { chromium: given ?? 20, webview: given ?? 200, minimised: given ?? 60 };

const ms = (s: number): string => `${(s * 1000).toFixed(1)} ms`;

function print(scene: string, seconds: number, f: Lateness, extra = ''): void {
  console.log(`\n${scene}: ${seconds} s of playing${extra} (load average ${loadavg()[0]!.toFixed(1)})`);
  console.log(`  sounds handed over: ${f.sample} sample players, ${f.synth} synthesized oscillators, ${f.click} clicks`);
  const when = f.lateAt.length > 0 ? ` (the first: ${f.lateAt.slice(0, 8).join('; ')})` : '';
  console.log(`  late (handed over at or after their time): ${f.late}${when}; least lead ${ms(f.leastLead)}`);
  console.log(`  presses due meanwhile: ${f.expected} voices, of which not started at their time: ${f.unstarted}`);
  if (f.overdue) console.log(`  the engine's own count: ${f.overdue.late} late, ${f.overdue.lost} lost`);
  const over = (gaps: Record<string, number>) => Object.entries(gaps).map(([s, n]) => `${n} ≥ ${s}`).join(', ');
  console.log(`  ticks: ${f.ticks}; gaps on the audio clock: median ${ms(f.medianGap)}, longest ${ms(f.longestGap)}; ${over(f.gapsOver)}`);
  console.log(`         gaps on the page's clock:  median ${ms(f.wallGaps.median)}, longest ${ms(f.wallGaps.longest)}; ${over(f.wallGaps.over)}`);
}

async function chromium(seconds: number): Promise<void> {
  const page = await openAudioPage();
  try {
    const f = await page.run<number, Lateness>(async ({ load }, playSeconds) => {
      const { PlaybackEngine } = await load<Engine>('/ui/audio/engine.ts');
      const { buildPlan } = await load<Plan>('/ui/model/plan.ts');
      const { randomPiece } = await load<Pieces>('/ui/model/testing/pieces.ts');
      const watch = await load<Watch>('/ui/audio/testing/voice-watch.ts');
      const plan = buildPlan(randomPiece(20260, { pressesPerHand: 10_000, chord: 3, instrument: 'button-accordion-b' }));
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

async function webview(seconds: number, minimise: boolean): Promise<void> {
  const workspace = await openWorkspace();
  try {
    const program = await launchProgram(workspace.display, workspace.home);
    try {
      const window = await waitForWindow(workspace.display, 'Velmora Player');
      const { session } = program;
      await importProbe(session, './assets/webkit-probe.js', "typeof velmoraProbe?.voices?.watchVoices === 'function'");
      await session.run(`
        const shell = velmoraShell;
        shell.openPiece(velmoraProbe.voices.denseArchive(), 'dense.velp');
        shell.setTempo(2);
        if (!shell.settings.metronome) shell.toggleMetronome();
        // The piece is laid out for the stage once, on its first frames: not while playing.
        for (let i = 0; i < 10; i++) await new Promise((done) => requestAnimationFrame(done));
        window.__stopWatch = velmoraProbe.voices.watchVoices();
        shell.togglePlay();
        return null;`);
      await waitFor('playing', async () => ((await session.run<boolean>('return velmoraShell.playing;')) ? true : undefined), 30_000);
      const clock = () => session.run<number>('return velmoraShell.engineOf().outputTap.context.currentTime;');
      const started = await clock();
      const until = (at: number) => waitFor(`clock ${at}`, async () => ((await clock()) >= at ? true : undefined), (at - started) * 4000 + 60_000);
      let extra = '';
      if (minimise) {
        await until(started + 3);
        x11(workspace.display, 'xdotool', ['windowminimize', window]);
        await waitFor('a hidden page', async () => ((await session.run<string>('return document.visibilityState;')) === 'hidden' ? true : undefined));
        await until(started + 3 + seconds);
        extra = ', the last ' + seconds + ' s minimised';
      } else {
        await until(started + seconds);
      }
      const f = await session.run<Lateness>(`
        const shell = velmoraShell;
        const engine = shell.engineOf();
        const mapping = velmoraProbe.voices.mappingOf(engine);
        const overdue = engine.overdue;
        shell.togglePlay();
        return velmoraProbe.voices.lateness(window.__stopWatch(), shell.view.plan.presses, mapping, overdue);`);
      print(minimise ? 'WebKitGTK, the program, minimised' : 'WebKitGTK, the program, stage drawing', minimise ? seconds + 3 : seconds, f, extra);
    } finally {
      await program.stop();
    }
  } finally {
    await workspace.close();
  }
}

console.log('generated 20,000-press piece, B-griff button accordion, tempo 200 %, metronome on');
for (const scene of chosen.length > 0 ? chosen : scenes) {
  if (scene === 'chromium') await chromium(secondsOf.chromium);
  else await webview(secondsOf[scene], scene === 'minimised');
}
