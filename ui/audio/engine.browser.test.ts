// The engine on a real audio graph: Chromium renders an OfflineAudioContext while the
// scheduler is ticked every 25 ms of its clock. The recordings are replaced by pure
// sines at each zone's root, so pitch and onsets can be read from the samples. The scenes
// of testing/engine-checks.ts also run in the program's web view (host/tests/e2e/engine.test.ts).
import { beforeEach, describe, expect, it } from 'vitest';
import { midiToHz as hz } from '../model/units';
import { sampleZones } from './sampler';
import { chromiumChecks, useAudioPage } from '../testing/browser';
import { wavBytes } from './testing/analysis';
import {
  commandCases,
  expectClicksWhileMuted,
  expectCommand,
  expectCountIn,
  expectCutAtLoopEnd,
  expectPauseAtRendered,
  expectStalled,
  expectWake,
  stallCases,
} from './testing/engine-expect';

type Scenes = typeof import('./testing/engine-scenes');
type Engine = typeof import('./engine');
type Units = typeof import('../model/units');

const page = useAudioPage();
const check = chromiumChecks(page, 'engine');

function sineRecording(root: number): Buffer {
  const rate = 22050;
  const samples = new Float32Array(rate * 9);
  for (let i = 0; i < samples.length; i++) samples[i] = 0.5 * Math.sin((2 * Math.PI * hz(root) * i) / rate);
  return Buffer.from(wavBytes(samples, rate));
}

/** Which recordings answer: all as sines, or one of them 404. */
let failing: number | undefined;

beforeEach(async () => {
  failing = undefined;
  const recordings = new Map(sampleZones.map((z) => [z.root, sineRecording(z.root)]));
  await page.page.unrouteAll();
  await page.page.route('**/assets/accordion-*.flac', (route) => {
    const root = Number(/accordion-(\d+)/.exec(route.request().url())?.[1]);
    if (root === failing) return route.fulfill({ status: 404, body: 'not here' });
    return route.fulfill({ status: 200, contentType: 'audio/wav', body: recordings.get(root)! });
  });
});

describe('PlaybackEngine on a real audio graph', () => {
  it('starts a note at its clock time within 1 ms', async () => {
    const got = await check('noteOnsets', [0.5, 1.2345]);
    for (const { ready, onset, expected, delay } of got) {
      expect(ready).toBe(true);
      expect(Math.abs(onset - expected)).toBeLessThan(0.001);
      expect(delay).toBeLessThan(0.01);
    }
  });

  it.each([
    // beats, barBeats, interval (piece s), rate, accented clicks
    [4, 4, 0.5, 0.5, [0]],
    [7, 4, 0.25, 1, [0, 4]],
  ])('counts in %s clicks in bars of %s, %s s apart at rate %s', async (beats, barBeats, interval, rate, accented) => {
    const got = await check('countIn', beats, barBeats, interval, rate);
    expectCountIn(got, interval, rate, accented);
  });

  it('clicks the beats only while the metronome is on', async () => {
    const got = await page.run(async ({ load }) => {
      const s = await load<Scenes>('/ui/audio/testing/engine-scenes.ts');
      const beats = [0, 0.5, 1, 1.5].map((time, i) => ({ time, accent: i % 2 === 0 }));
      const r = await s.renderScene({
        seconds: 2,
        beats,
        duration: 2,
        before: (e) => {
          e.metronome = true;
          return e.play();
        },
        during: (e, clock) => {
          if (clock >= 0.7 && clock < 1.2) e.metronome = false;
          else e.metronome = true;
        },
      });
      const delay = await s.compressorDelay();
      return [0.05, 0.55, 1.05, 1.55].map((at) => ({
        onset: s.onsetAfter(r, at - 0.02) - delay,
        level: s.peakIn(r, at, at + 0.05),
        high: s.toneLevel(r, 1760, at, at + 0.04),
        low: s.toneLevel(r, 1320, at, at + 0.04),
      }));
    });
    // The beat at 1 s passes while the metronome is off.
    expect(got.map((c) => c.level > 0.01)).toEqual([true, true, false, true]);
    expect(Math.abs(got[0]!.onset - 0.05)).toBeLessThan(0.001);
    expect(Math.abs(got[1]!.onset - 0.55)).toBeLessThan(0.001);
    expect(got[0]!.high).toBeGreaterThan(10 * got[0]!.low);
    expect(got[1]!.low).toBeGreaterThan(10 * got[1]!.high);
  });

  it('loops from 2 s to 6 s without a gap, and the position follows the wrap', async () => {
    const got = await check('loopWrap');
    expect(got.quietest).toBeGreaterThan(0.5 * got.steady);
    expect(got.quietestSecond).toBeGreaterThan(0.5 * got.steady);
    // Before the wrap the C5 of piece time 5.5 s; after it the A4 of 2 s.
    expect(got.beforeWrap).toBeGreaterThan(0.02);
    expect(got.afterWrapA).toBeGreaterThan(10 * got.afterWrapC);
    for (const [clock, position] of got.positions) {
      // No output latency offline: the heard time is the clock.
      const expected = clock < 0.05 ? 0 : clock < 6.05 ? clock - 0.05 : clock < 10.05 ? clock - 4.05 : clock - 8.05;
      expect(Math.abs(position - expected)).toBeLessThan(1e-6);
    }
  });

  it.each([
    // start position, where playing goes on, clock time from which the position is settled
    [9, 5, 0.05],
    [15, 3, 0.075],
  ])(
    'with a loop from 2 s to 6 s, playing from %s s goes on at %s s and sounds nothing skipped',
    async (from, resumed, settled) => {
      const got = await page.run(
        async ({ load }, [fromArg, settledArg]) => {
          const s = await load<Scenes>('/ui/audio/testing/engine-scenes.ts');
          const { midiToHz } = await load<Units>('/ui/model/units.ts');
          // One note per piece second: MIDI 60 + the second.
          const presses = Array.from({ length: 16 }, (_, k) => s.press('R', k, k + 1, [60 + k]));
          const positions: Array<[number, number]> = [];
          const r = await s.renderScene({
            seconds: 0.8,
            presses,
            before: (e) => {
              e.setLoop({ start: 2, end: 6 });
              e.seek(fromArg!);
              return e.play();
            },
            during: (e, clock) => {
              if (clock >= settledArg!) positions.push([clock, e.position]);
            },
          });
          const levels = Array.from({ length: 16 }, (_, k) => s.toneLevel(r, midiToHz(60 + k), 0.25, 0.75));
          return { positions, levels };
        },
        [from, settled],
      );
      for (const [clock, position] of got.positions) expect(position).toBeCloseTo(resumed + clock - 0.05, 6);
      const loudest = got.levels.indexOf(Math.max(...got.levels));
      expect(loudest).toBe(resumed);
      for (const [k, level] of got.levels.entries())
        if (k !== resumed) expect(level).toBeLessThan(0.1 * got.levels[resumed]!);
    },
  );

  it.each([
    [1, 1],
    [2, 2],
    [5, 2],
  ])('at rate %s (used: %s) a one-second press lasts 1/rate s at the same pitch', async (rate, used) => {
    const got = await check('pressAtRate', rate);
    expect(Math.abs(got.onset - 0.05)).toBeLessThan(0.001);
    // Held for 1/rate s, then silent 0.12 s later, at the end of the linear release.
    expect(Math.abs(got.silent - got.onset - (1 / used + 0.12))).toBeLessThan(0.001);
    expect(Math.abs(got.pitch - 440)).toBeLessThan(0.5);
  });

  it('fades a muted hand within 0.02 s while the other hand goes on', async () => {
    const got = await check('muteRightHand');
    expect(got.rightBefore).toBeGreaterThan(0.02);
    expect(got.rightAfter).toBeLessThan(0.01 * got.rightBefore);
    // The left hand alone is compressed less: it may only grow, and once the compressor
    // has recovered it sounds as the same press played alone.
    expect(got.leftAfter).toBeGreaterThan(0.9 * got.leftBefore);
    expect(Math.abs(got.leftSettled / got.leftAlone - 1)).toBeLessThan(0.05);
  });

  it('scales the voices by the square of the expression curve, 0.67 without one', async () => {
    const got = await page.run(async ({ load }) => {
      const s = await load<Scenes>('/ui/audio/testing/engine-scenes.ts');
      // Quiet enough that the compressor works below its knee, where it is linear.
      const level = async (curve: Array<{ time: number; value: number; shape: string }>): Promise<number[]> => {
        const r = await s.renderScene({
          seconds: 2.2,
          curve,
          presses: [s.press('R', 0, 2, [69], { gain: 0.01 })],
          before: (e) => e.play(),
        });
        return [s.toneLevel(r, 440, 0.5, 0.9), s.toneLevel(r, 440, 1.6, 2.0)];
      };
      const full = await level([{ time: 0, value: 1, shape: 'step' }]);
      const none = await level([]);
      const ramp = await level([
        { time: 0, value: 1, shape: 'step' },
        { time: 1, value: 1, shape: 'step' },
        { time: 2, value: 0.5, shape: 'linear' },
      ]);
      return { none: none.map((v, i) => v / full[i]!), ramp: ramp.map((v, i) => v / full[i]!) };
    });
    for (const ratio of got.none) expect(ratio).toBeCloseTo(0.67 ** 2, 2);
    // Halfway down the ramp (piece 1.75 s, 0.625): the square, 0.39, give or take the 30 ms lag.
    expect(got.ramp[0]).toBeCloseTo(1, 2);
    expect(got.ramp[1]).toBeGreaterThan(0.625 ** 2 - 0.03);
    expect(got.ramp[1]).toBeLessThan(0.625 ** 2 + 0.05);
  });

  it('keeps playing with synthesized voices when one recording answers 404', async () => {
    failing = 66;
    const got = await check('fallbackVoice');
    expect(got.ready).toBe(false);
    expect(Math.abs(got.onset - 0.05)).toBeLessThan(0.001);
    expect(got.fundamental).toBeGreaterThan(0.01);
    // A sawtooth carries its octave at about half the fundamental; the sine recordings would not.
    expect(got.second).toBeGreaterThan(0.25 * got.fundamental);
  });
});

describe('PlaybackEngine commanded while it plays', () => {
  it.each(commandCases)('$name', async (c) => {
    const got = await check('commandWhilePlaying', c.command);
    expectCommand(c, got);
  });

  it('cuts a press that crosses the loop end at the loop end', async () => {
    expectCutAtLoopEnd(await check('pressAcrossLoopEnd'));
  });

  it('after a pause reads the rendered position, ahead of the heard one by the output latency, and goes on from there', async () => {
    expectPauseAtRendered(await check('pauseWithLatency'));
  });

  it('keeps the clicks going while a hand is muted', async () => {
    expectClicksWhileMuted(await check('clicksWhileMuted'));
  });

  it('answers wake with false when the output does not run', async () => {
    expectWake(await check('wakeOutputs'));
  });
});

describe('PlaybackEngine commands', () => {
  it('clamps or ignores bad positions, rates and loops', async () => {
    const got = await page.run(async ({ load }) => {
      const { PlaybackEngine } = await load<Engine>('/ui/audio/engine.ts');
      const { ManualTimer, press } = await load<Scenes>('/ui/audio/testing/engine-scenes.ts');
      const e = new PlaybackEngine({ audio: new OfflineAudioContext(1, 44100, 44100), timer: new ManualTimer() });
      e.load([press('R', 0, 10, [60])], [], 10);
      const after: Record<string, number> = {};
      const step = (name: string, action: () => void): void => {
        action();
        after[name] = e.position;
      };
      step('seek(4)', () => e.seek(4));
      step('seek(-3)', () => e.seek(-3));
      step('seek(NaN) keeps 0', () => e.seek(4));
      step('seek(NaN)', () => e.seek(Number.NaN));
      step('seek(Infinity)', () => e.seek(Infinity));
      step('seek(-Infinity)', () => e.seek(-Infinity));
      step('seek(25)', () => e.seek(25));
      step('loop 2–1 is cleared', () => {
        e.seek(7);
        e.setLoop({ start: 2, end: 1 });
      });
      step('loop 3–3 is cleared', () => e.setLoop({ start: 3, end: 3 }));
      step('loop 2–NaN is cleared', () => e.setLoop({ start: 2, end: Number.NaN }));
      step('loop 2–5 seeks to its start', () => e.setLoop({ start: 2, end: 5 }));
      step('loop 1–4 keeps a position inside', () => e.setLoop({ start: 1, end: 4 }));
      step('loop 0–2 seeks when the position is at its end', () => {
        e.seek(2);
        e.setLoop({ start: 0, end: 2 });
      });
      return after;
    });
    expect(got).toEqual({
      'seek(4)': 4,
      'seek(-3)': 0,
      'seek(NaN) keeps 0': 4,
      'seek(NaN)': 4,
      'seek(Infinity)': 10,
      'seek(-Infinity)': 0,
      'seek(25)': 10,
      'loop 2–1 is cleared': 7,
      'loop 3–3 is cleared': 7,
      'loop 2–NaN is cleared': 7,
      'loop 2–5 seeks to its start': 2,
      'loop 1–4 keeps a position inside': 2,
      'loop 0–2 seeks when the position is at its end': 0,
    });
  });

  it('ends by itself 0.2 s past the duration, once, at the duration', async () => {
    const got = await page.run(async ({ load }) => {
      const s = await load<Scenes>('/ui/audio/testing/engine-scenes.ts');
      let ended = 0;
      let endedAt = 0;
      const r = await s.renderScene({
        seconds: 2,
        presses: [s.press('R', 0, 1, [60])],
        before: (e) => {
          e.onEnded = () => {
            ended++;
          };
          return e.play();
        },
        during: (e, clock) => {
          if (ended === 1 && endedAt === 0) endedAt = clock;
        },
      });
      return { ended, endedAt, position: r.engine.position, playing: r.engine.isPlaying };
    });
    expect(got.ended).toBe(1);
    // Raw position 1.2 s is reached at clock 1.25 s; the tick that sees it is the next one.
    expect(got.endedAt).toBeGreaterThanOrEqual(1.25);
    expect(got.endedAt).toBeLessThan(1.25 + 0.03);
    expect(got.position).toBe(1);
    expect(got.playing).toBe(false);
  });

  it('plays from 0, or from the loop start, when started at the end', async () => {
    const got = await page.run(async ({ load }) => {
      const { PlaybackEngine } = await load<Engine>('/ui/audio/engine.ts');
      const { ManualTimer, press } = await load<Scenes>('/ui/audio/testing/engine-scenes.ts');
      const audio = new AudioContext();
      const e = new PlaybackEngine({ audio, timer: new ManualTimer() });
      e.load([press('R', 0, 4, [60])], [], 4);
      // Where the pause found it, and the clock time that passed since the start.
      const startedFrom = async (): Promise<{ at: number; passed: number }> => {
        e.seek(4);
        const from = audio.currentTime;
        await e.play();
        const running = e.isPlaying;
        e.pause();
        return { at: running ? e.position : -1, passed: audio.currentTime - from };
      };
      const plain = await startedFrom();
      e.setLoop({ start: 1, end: 3 });
      const looped = await startedFrom();
      await e.close();
      return { plain, looped };
    });
    // A loaded machine may render a while between the start and the pause: the position may
    // have moved on from where playing started by no more than the clock has.
    expect(got.plain.at).toBeGreaterThanOrEqual(0);
    expect(got.plain.at).toBeLessThanOrEqual(got.plain.passed + 1e-9);
    expect(got.looped.at).toBeGreaterThanOrEqual(1);
    expect(got.looped.at).toBeLessThanOrEqual(1 + got.looped.passed + 1e-9);
  });

  it('does not start twice for two quick plays and answers audioStream with one stream', async () => {
    const got = await page.run(async ({ load }) => {
      const { PlaybackEngine } = await load<Engine>('/ui/audio/engine.ts');
      const { ManualTimer, press } = await load<Scenes>('/ui/audio/testing/engine-scenes.ts');
      const ctx = new AudioContext();
      let starts = 0;
      const timer = new ManualTimer();
      const counting = {
        start: (tick: () => void) => {
          starts++;
          return timer.start(tick);
        },
      };
      const e = new PlaybackEngine({ audio: ctx, timer: counting });
      e.load([press('R', 0, 1, [60])], [], 1);
      await Promise.all([e.play(), e.play()]);
      const same = e.audioStream() === e.audioStream();
      const tracks = e.audioStream().getAudioTracks().length;
      await e.close();
      return { starts, same, tracks, wakeAfterClose: await e.wake(), playingAfterClose: e.isPlaying };
    });
    expect(got).toEqual({ starts: 1, same: true, tracks: 1, wakeAfterClose: false, playingAfterClose: false });
  });
});

describe('PlaybackEngine handing sounds over early', () => {
  // Names only: the scenes are functions, defined where they run.
  const names = [
    'a loop shorter than the look-ahead',
    'a loop that the early walk wraps while the last pass sounds',
    'a loop set while playing',
    'a hand muted and unmuted',
    'the metronome switched off and on',
    'reeds set while playing',
    'a seek, a rate change and a pause',
  ];

  it('offers exactly the scenes named here', async () => {
    const got = await check('earlySceneNames');
    expect(got).toEqual(names);
  });

  it.each(names)('sounds and reads the same with ticks on time as when looking 2 s ahead: %s', async (name) => {
    const got = await check('earlyAgainstUsual', name);
    expect(got.peak).toBeGreaterThan(0.05);
    expect(got.difference).toBeLessThan(1e-4 * got.peak);
    expect(got.early).toEqual(got.usual);
  });
});

describe('PlaybackEngine when ticks come late', () => {
  it('counts what came due between two ticks and then looks further ahead', async () => {
    const got = await page.run(async ({ load }) => {
      const { PlaybackEngine } = await load<Engine>('/ui/audio/engine.ts');
      const { ManualTimer, press } = await load<Scenes>('/ui/audio/testing/engine-scenes.ts');
      const { renderInSteps } = await load<typeof import('./testing/analysis')>('/ui/audio/testing/analysis.ts');
      const { watchVoices } = await load<typeof import('./testing/voice-watch')>('/ui/audio/testing/voice-watch.ts');
      const ctx = new OfflineAudioContext(1, 2 * 44100, 44100);
      Object.defineProperty(ctx, 'state', { get: () => 'running' });
      const timer = new ManualTimer();
      const e = new PlaybackEngine({ audio: ctx, timer });
      await e.ready;
      // Piece time p sounds at clock p + 0.05. No tick from 0.1 s to 0.9 s of clock: the
      // first press begins and ends meanwhile, the second begins and still sounds after.
      e.load([press('R', 0.3, 0.35, [60]), press('R', 0.6, 1.5, [62]), press('R', 1.4, 1.6, [64])], [], 1.6);
      const stop = watchVoices();
      await e.play();
      const ticks = [0.025, 0.05, 0.075, 0.1, ...Array.from({ length: 30 }, (_, i) => 0.9 + i * 0.025)];
      await renderInSteps(ctx, ticks, () => timer.fire());
      return { overdue: e.overdue, voices: stop().voices.map(({ when, lead }) => ({ when, lead })) };
    });
    expect(got.overdue).toEqual({ late: 1, lost: 1 });
    const [late, next, ...rest] = got.voices;
    expect(rest).toEqual([]);
    // The second press starts at once at the late tick …
    expect(late!.when).toBeCloseTo(0.9, 2);
    expect(late!.lead).toBeLessThanOrEqual(0);
    // … which widens the look-ahead: the third is handed over at that tick, 0.55 s ahead.
    expect(next!.when).toBeCloseTo(1.45, 6);
    expect(next!.lead).toBeGreaterThan(0.5);
  });

  // The first oscillator of a shape makes its wave tables, which has taken the web view
  // 30–60 ms; the page's thread may be held back while any sound is made. Here the clock
  // jumps 80 ms while one node is made on the first start with the metronome on: a click
  // and a chord of three, both due 0.05 s after the start. A sound made late is counted;
  // a sound found too near its time before it is made makes the start again, later.
  it.each([
    {
      name: 'the first oscillator',
      make: 'createOscillator',
      nth: 1,
      late: 0,
      kinds: ['click', 'sample', 'sample', 'sample'],
    },
    {
      name: 'the first recording player',
      make: 'createBufferSource',
      nth: 1,
      late: 3,
      kinds: ['click', 'sample', 'sample', 'sample'],
    },
    {
      name: "the click's gain",
      make: 'createGain',
      nth: 2,
      late: 1,
      kinds: ['click', 'click', 'sample', 'sample', 'sample'],
    },
  ] as const)(
    'with the clock moving on while $name is made, counts as late exactly the sounds handed over late',
    async (c) => {
      const got = await page.run(
        async ({ load }, { make, nth }) => {
          const { PlaybackEngine } = await load<Engine>('/ui/audio/engine.ts');
          const { ManualTimer, press } = await load<Scenes>('/ui/audio/testing/engine-scenes.ts');
          const { watchVoices } = await load<typeof import('./testing/voice-watch')>(
            '/ui/audio/testing/voice-watch.ts',
          );
          const ctx = new OfflineAudioContext(1, 44100, 44100);
          Object.defineProperty(ctx, 'state', { get: () => 'running' });
          let lag = 0;
          const clock = Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, 'currentTime')!.get!;
          Object.defineProperty(ctx, 'currentTime', { get: () => (clock.call(ctx) as number) + lag });
          const original = Reflect.get(ctx, make) as () => AudioNode;
          let made = 0;
          Object.defineProperty(ctx, make, {
            value: () => {
              if (++made === nth) lag += 0.08;
              return original.call(ctx);
            },
          });
          const timer = new ManualTimer();
          const e = new PlaybackEngine({ audio: ctx, timer });
          await e.ready;
          e.load([press('R', 0, 0.5, [60, 64, 67])], [], 1, [{ time: 0, accent: true }]);
          e.metronome = true;
          const stop = watchVoices();
          await e.play();
          timer.fire();
          const voices = stop().voices;
          return {
            overdue: e.overdue,
            kinds: voices.map((v) => v.kind),
            late: voices.filter((v) => v.lead <= 0).length,
          };
        },
        { make: c.make, nth: c.nth },
      );
      expect(got.kinds).toEqual(c.kinds);
      expect(got.late).toBe(c.late);
      expect(got.overdue).toEqual({ late: c.late, lost: 0 });
    },
  );
});

describe('PlaybackEngine after the page took up no tick for a while', () => {
  it('offers exactly the scenes named here', async () => {
    expect(await check('stallSceneNames')).toEqual(stallCases.map(([name]) => name));
  });

  it.each(stallCases)('hands no press or click over twice, and says once what it lost: %s', async (name, lost) => {
    expectStalled(await check('stalledPlaying', name), lost);
  });
});
