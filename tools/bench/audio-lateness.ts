// How far ahead of the audio clock the engine hands each sound over, while a dense piece
// plays at 200 % tempo in Chromium on a real AudioContext with the engine's own 25 ms timer and the real
// recordings. A start handed over at or after the clock's current time would sound late.
// The script thread is kept busy meanwhile (a 10 ms task every 50 ms) but stays responsive.
// Prints figures only. Run: npx tsx tools/bench/audio-lateness.ts [seconds]
import { openAudioPage } from '../../ui/audio/testing/browser';

type Engine = typeof import('../../ui/audio/engine');
type Plan = typeof import('../../ui/model/plan');
type Pieces = typeof import('../../ui/model/testing/pieces');

const seconds = Number(process.argv[2] ?? 20);

interface Figures {
  ready: boolean;
  running: boolean;
  starts: number;
  late: number;
  minSlack: number;
  p01Slack: number;
  medianSlack: number;
  busyTasks: number;
}

const page = await openAudioPage();
try {
  const figures = await page.run<number, Figures>(async ({ load }, playSeconds) => {
    const { PlaybackEngine } = await load<Engine>('/ui/audio/engine.ts');
    const { buildPlan } = await load<Plan>('/ui/model/plan.ts');
    const { randomPiece } = await load<Pieces>('/ui/model/testing/pieces.ts');
    const plan = buildPlan(randomPiece(20260, { pressesPerHand: 10_000, chord: 3 }));

    const engine = new PlaybackEngine();
    const ready = await engine.ready;
    engine.load(plan.presses, plan.curve, plan.duration, plan.beats);
    engine.metronome = true;
    engine.setRate(2);

    // Every source start, with how far ahead of the clock it was handed over.
    const slacks: number[] = [];
    let ctx: BaseAudioContext | undefined;
    const original = AudioScheduledSourceNode.prototype.start;
    AudioScheduledSourceNode.prototype.start = function (this: AudioScheduledSourceNode, when = 0) {
      ctx ??= this.context;
      slacks.push(when - this.context.currentTime);
      // Buffer sources take an offset and a duration too; pass on whatever was given.
      return Reflect.apply(original, this, arguments);
    };

    let busyTasks = 0;
    const busy = setInterval(() => {
      const until = performance.now() + 10;
      while (performance.now() < until);
      busyTasks++;
    }, 50);

    await engine.play();
    // The presses already sounding at the start position begin at once by design; skip them.
    const skip = slacks.length;
    await new Promise((done) => setTimeout(done, playSeconds * 1000));
    engine.pause();
    clearInterval(busy);
    AudioScheduledSourceNode.prototype.start = original;
    const running = ctx?.currentTime !== undefined && ctx.currentTime > playSeconds * 0.9;
    await engine.close();

    const measured = slacks.slice(skip).sort((a, b) => a - b);
    const at = (q: number): number => measured[Math.min(measured.length - 1, Math.floor(q * measured.length))] ?? NaN;
    return {
      ready,
      running,
      starts: measured.length,
      late: measured.filter((s) => s <= 0).length,
      minSlack: at(0),
      p01Slack: at(0.01),
      medianSlack: at(0.5),
      busyTasks,
    };
  }, seconds);

  const ms = (s: number): string => `${(s * 1000).toFixed(1)} ms`;
  console.log(`generated 20,000-press piece at rate 2, ${seconds} s of real playing, recordings loaded: ${figures.ready}`);
  if (!figures.running) console.log('warning: the audio clock did not keep time; the figures mean little');
  console.log(`sources started: ${figures.starts}, handed over late: ${figures.late}`);
  console.log(`lead over the clock: min ${ms(figures.minSlack)}, 1st percentile ${ms(figures.p01Slack)}, median ${ms(figures.medianSlack)}`);
  console.log(`busy 10 ms tasks run meanwhile: ${figures.busyTasks}`);
} finally {
  await page.close();
}
