// The engine's real-audio scenes and what is measured in each, shared by the Chromium
// tests (recordings replaced by sines) and the end-to-end tests in the program's own web
// view (the shipped recordings). Runs in the page; every result is plain JSON.
import { autocorrelationPitch, renderInSteps } from './analysis';
import {
  ManualTimer,
  compressorDelay,
  onsetAfter,
  peakIn,
  press,
  quietestWindow,
  renderScene,
  silentFrom,
  toneLevel,
} from './engine-scenes';
import type { Rendered } from './engine-scenes';
import { heardTwice, lateness, mappingOf, watchVoices } from './voice-watch';
import type { Mapping, VoiceLog } from './voice-watch';
import { PlaybackEngine, SCHEDULER_PERIOD_MS } from '../engine';
import type { LoopRange } from '../engine';
import { Sampler } from '../sampler';
import { midiToHz as hz } from '../../model/units';

/** Length (seconds), sample rate and channels of each recording as the platform decodes it at 44.1 kHz. */
export async function decodedRecordings(): Promise<
  Array<{ root: number; duration: number; sampleRate: number; channels: number }>
> {
  const sampler = await Sampler.load(new OfflineAudioContext(1, 128, 44100));
  return sampler.zones.map((z) => ({
    root: z.root,
    duration: z.buffer.duration,
    sampleRate: z.buffer.sampleRate,
    channels: z.buffer.numberOfChannels,
  }));
}

/** One note of MIDI 60 pressed at each piece time; its first sound, less the compressor's delay. */
export async function noteOnsets(
  starts: number[],
): Promise<Array<{ ready: boolean; onset: number; expected: number; delay: number }>> {
  const delay = await compressorDelay();
  const results = [];
  for (const start of starts) {
    const r = await renderScene({
      seconds: start + 0.5,
      presses: [press('R', start, start + 0.3, [60])],
      before: (e) => e.play(),
    });
    // Play starts 0.05 s after the clock's 0; the press is heard 0.05 s after its piece time.
    results.push({ ready: r.ready, onset: onsetAfter(r, 0) - delay, expected: start + 0.05, delay });
  }
  return results;
}

/** Fundamental (Hz) of each note held through the engine, read from the rendered samples. */
export async function notePitches(notes: number[]): Promise<number[]> {
  const pitches = [];
  for (const note of notes) {
    const r = await renderScene({ seconds: 1, presses: [press('R', 0, 1, [note])], before: (e) => e.play() });
    pitches.push(autocorrelationPitch(r.samples, r.sampleRate, 0.4 * r.sampleRate, 0.7 * r.sampleRate, 150, 800));
  }
  return pitches;
}

/** A count-in before a one-second A3: each click's onset, its two tones, the silence after it, and the note's start. */
export async function countIn(beats: number, barBeats: number, interval: number, rate: number) {
  const spacing = interval / rate;
  const r = await renderScene({
    seconds: 0.05 + (beats + 1) * spacing + 0.3,
    presses: [press('R', 0, 1, [57])],
    before: (e) => {
      e.setRate(rate);
      return e.play({ beats, interval, barBeats });
    },
  });
  const delay = await compressorDelay();
  const clicks = Array.from({ length: beats }, (_, k) => {
    const at = 0.05 + k * spacing;
    return {
      onset: onsetAfter(r, at - 0.02) - delay,
      high: toneLevel(r, 1760, at, at + 0.04),
      low: toneLevel(r, 1320, at, at + 0.04),
      silentAfter: peakIn(r, at + 0.07, at + spacing - 0.02),
    };
  });
  const start = 0.05 + beats * spacing;
  return {
    clicks,
    start,
    note: onsetAfter(r, start - 0.02) - delay,
    noteTone: toneLevel(r, hz(57), start + 0.05, start + 0.25),
  };
}

/** Back-to-back half-second notes looped from 2 s to 6 s for 11 s of clock; the position at every tick. */
export async function loopWrap() {
  // A4 on whole seconds, C5 on the halves.
  const presses = Array.from({ length: 16 }, (_, i) => press('R', i / 2, (i + 1) / 2, [i % 2 ? 72 : 69]));
  const positions: Array<[number, number]> = [];
  const r = await renderScene({
    seconds: 11,
    presses,
    before: (e) => {
      // Setting the loop moves the position to its start; play from 0 into it instead.
      e.setLoop({ start: 2, end: 6 });
      e.seek(0);
      return e.play();
    },
    during: (e, clock) => positions.push([clock, e.position]),
  });
  // Wraps are heard at 6.05 and 10.05 s of clock.
  return {
    quietest: quietestWindow(r, 5.8, 6.4, 0.005),
    quietestSecond: quietestWindow(r, 9.8, 10.4, 0.005),
    steady: quietestWindow(r, 3.1, 3.4, 0.005),
    beforeWrap: toneLevel(r, hz(72), 5.6, 6.0),
    afterWrapA: toneLevel(r, hz(69), 6.1, 6.5),
    afterWrapC: toneLevel(r, hz(72), 6.1, 6.5),
    positions,
  };
}

/**
 * A one-second A4 at the rate: its first sound and the end of its release (both less
 * the compressor's delay), and its pitch early in the hold.
 */
export async function pressAtRate(rate: number) {
  const r = await renderScene({
    seconds: 1.6,
    presses: [press('R', 0, 1, [69])],
    before: (e) => {
      e.setRate(rate);
      return e.play();
    },
  });
  const delay = await compressorDelay();
  const onset = onsetAfter(r, 0) - delay;
  const pitch = autocorrelationPitch(
    r.samples,
    r.sampleRate,
    (onset + 0.05) * r.sampleRate,
    (onset + 0.4) * r.sampleRate,
    150,
    800,
  );
  return { onset, silent: silentFrom(r) - delay, pitch };
}

/**
 * C5 in the right hand and G3 in the left, the right muted at the first tick from 1 s:
 * the C5 before and after its fade, and the left hand against the same press played alone.
 */
export async function muteRightHand() {
  const right = press('R', 0, 1.9, [72]);
  const left = press('L', 0, 1.9, [55]);
  let mutedAt = 0;
  const both = await renderScene({
    seconds: 2,
    presses: [right, left],
    before: (e) => e.play(),
    during: (e, clock) => {
      if (mutedAt === 0 && clock >= 1) {
        e.setMuted('R', true);
        mutedAt = clock;
      }
    },
  });
  const alone = await renderScene({ seconds: 2, presses: [left], before: (e) => e.play() });
  // The compressor recovers from the louder pair within its 0.25 s release; compare after that.
  const settled = [mutedAt + 0.4, 1.9] as const;
  return {
    mutedAt,
    rightBefore: toneLevel(both, hz(72), mutedAt - 0.3, mutedAt),
    // 0.02 s of fade, and the compressor's look-ahead.
    rightAfter: toneLevel(both, hz(72), mutedAt + 0.027, mutedAt + 0.3),
    leftBefore: toneLevel(both, hz(55), mutedAt - 0.3, mutedAt),
    leftAfter: toneLevel(both, hz(55), mutedAt + 0.02, mutedAt + 0.3),
    leftSettled: toneLevel(both, hz(55), ...settled),
    leftAlone: toneLevel(alone, hz(55), ...settled),
  };
}

/** An A3 from an engine whose recordings failed to load (the caller makes them fail). */
export async function fallbackVoice() {
  const r = await renderScene({ seconds: 1, presses: [press('R', 0, 0.8, [57])], before: (e) => e.play() });
  return {
    ready: r.ready,
    onset: onsetAfter(r, 0) - (await compressorDelay()),
    // Early, before the two detuned sawtooths drift apart (they beat at about 1.5 Hz).
    fundamental: toneLevel(r, hz(57), 0.07, 0.17),
    second: toneLevel(r, hz(69), 0.07, 0.17),
  };
}

/** Sixteen back-to-back one-second notes: MIDI 60 + the piece second in which each sounds. */
const noteEverySecond = () => Array.from({ length: 16 }, (_, k) => press('R', k, k + 1, [60 + k]));

/** The fundamental (Hz) heard in [from, to) seconds of clock. */
const pitchIn = (r: Rendered, from: number, to: number): number =>
  autocorrelationPitch(r.samples, r.sampleRate, from * r.sampleRate, to * r.sampleRate, 150, 800);

/** What the engine is told while it plays, at the first scheduler step from `at` (clock seconds). */
export interface Command {
  /** Where playing starts (piece seconds), after `loop` is set. */
  from: number;
  loop?: LoopRange;
  at: number;
  seek?: number;
  rate?: number;
  setLoop?: LoopRange;
}

/**
 * Plays `noteEverySecond` and commands the engine at `at`: the clock time of the command,
 * the pitch heard before and after it, the position at every step, whether it still plays,
 * and the quietest moment around the command against a steady stretch before it.
 */
export async function commandWhilePlaying(command: Command) {
  let commandClock = -1;
  const positions: Array<[number, number]> = [];
  const r = await renderScene({
    seconds: 2,
    presses: noteEverySecond(),
    before: (e) => {
      if (command.loop !== undefined) e.setLoop(command.loop);
      e.seek(command.from);
      return e.play();
    },
    during: (e, clock) => {
      positions.push([clock, e.position]);
      if (commandClock < 0 && clock >= command.at) {
        commandClock = clock;
        if (command.seek !== undefined) e.seek(command.seek);
        if (command.rate !== undefined) e.setRate(command.rate);
        if (command.setLoop !== undefined) e.setLoop(command.setLoop);
      }
    },
  });
  return {
    commandClock,
    positions,
    playing: r.engine.isPlaying,
    pitchBefore: pitchIn(r, 0.2, 0.45),
    pitchAfter: pitchIn(r, commandClock + 0.2, commandClock + 0.45),
    quietestAround: quietestWindow(r, commandClock - 0.1, commandClock + 0.2, 0.005),
    steady: quietestWindow(r, 0.1, 0.35, 0.005),
  };
}

/**
 * A loop from 2 s to 6 s over F♯4 (MIDI 66) pressed from 5.5 s to 7 s after C♯4 (61) from
 * 2 s: the F♯ before and after the wrap (heard at 4.05 s of clock), and the pitch after it.
 */
export async function pressAcrossLoopEnd() {
  const r = await renderScene({
    seconds: 4.8,
    presses: [press('R', 2, 5.5, [61]), press('R', 5.5, 7, [66])],
    before: (e) => {
      e.setLoop({ start: 2, end: 6 });
      return e.play();
    },
  });
  return {
    crossingBefore: toneLevel(r, hz(66), 3.7, 4.0),
    // The cut at the loop end, then its 0.12 s release.
    crossingAfter: toneLevel(r, hz(66), 4.25, 4.55),
    pitchAfter: pitchIn(r, 4.25, 4.55),
  };
}

/**
 * Through an output that reports 0.1 s of latency: the position just before and just after
 * a pause at 1 s of clock, and every position once playing resumes at 1.3 s.
 */
export async function pauseWithLatency() {
  let pauseClock = -1;
  let resumeClock = -1;
  let heard = 0;
  let paused = 0;
  const positions: Array<[number, number]> = [];
  const r = await renderScene({
    seconds: 2,
    latency: 0.1,
    presses: noteEverySecond(),
    before: (e) => e.play(),
    during: (e, clock) => {
      if (pauseClock < 0 && clock >= 1) {
        pauseClock = clock;
        heard = e.position;
        e.pause();
        paused = e.position;
      } else if (resumeClock < 0 && clock >= 1.3) {
        resumeClock = clock;
        void e.play();
      } else if (resumeClock >= 0) {
        positions.push([clock, e.position]);
      }
    },
  });
  return { pauseClock, heard, paused, resumeClock, positions, playing: r.engine.isPlaying };
}

/**
 * `wake` on outputs that do not run: an offline context that is not rendering (it refuses
 * to resume) and a suspended one whose resume never settles; and on one that runs.
 */
export async function wakeOutputs() {
  const idle = new PlaybackEngine({ audio: new OfflineAudioContext(1, 128, 44100) });
  const stuck = new AudioContext();
  await stuck.suspend();
  stuck.resume = () => new Promise<void>(() => undefined);
  const started = performance.now();
  const hanging = await new PlaybackEngine({ audio: stuck }).wake(100);
  const waited = performance.now() - started;
  const live = new AudioContext();
  const running = await new PlaybackEngine({ audio: live }).wake();
  await Promise.all([stuck.close(), live.close()]);
  return { refused: await idle.wake(100), hanging, waited, running };
}

/**
 * The metronome clicking every 0.5 s (1320 Hz) over B4 in the right hand and F3 in the
 * left (no overtone of F3 lies near B4 or the click); the right hand muted at the first
 * step from 0.45 s, when the click of 0.55 s is already handed to the clock. Each click
 * against the same span 0.2 s later, and both hands.
 */
export async function clicksWhileMuted() {
  let mutedAt = -1;
  const r = await renderScene({
    seconds: 2,
    duration: 2,
    presses: [press('R', 0, 2, [71]), press('L', 0, 2, [53])],
    beats: [0, 0.5, 1, 1.5].map((time) => ({ time, accent: false })),
    before: (e) => {
      e.metronome = true;
      return e.play();
    },
    during: (e, clock) => {
      if (mutedAt < 0 && clock >= 0.45) {
        mutedAt = clock;
        e.setMuted('R', true);
      }
    },
  });
  return {
    mutedAt,
    clicks: [0.05, 0.55, 1.05, 1.55].map((at) => ({
      click: toneLevel(r, 1320, at, at + 0.04),
      between: toneLevel(r, 1320, at + 0.2, at + 0.24),
    })),
    rightBefore: toneLevel(r, hz(71), 0.1, 0.4),
    rightAfter: toneLevel(r, hz(71), mutedAt + 0.1, mutedAt + 0.4),
    leftAfter: toneLevel(r, hz(53), mutedAt + 0.1, mutedAt + 0.4),
  };
}

/** A change made while playing, at a clock time. */
type Change = readonly [clock: number, change: (e: PlaybackEngine) => unknown];

/** Scenes in which what was handed over early must give way to a change, by name. */
const earlyScenes: Record<string, { seconds: number; before?: (e: PlaybackEngine) => void; changes: Change[] }> = {
  'a loop shorter than the look-ahead': {
    seconds: 4,
    before: (e) => {
      e.setLoop({ start: 0.5, end: 1.1 });
      e.seek(0);
    },
    changes: [],
  },
  // Two passes take 1.9 s: the early walk wraps while the usual one's last pass still sounds.
  'a loop that the early walk wraps while the last pass sounds': {
    seconds: 4,
    before: (e) => {
      e.setLoop({ start: 0.5, end: 1.45 });
      e.seek(0);
    },
    changes: [],
  },
  'a loop set while playing': { seconds: 3, changes: [[0.6, (e) => e.setLoop({ start: 0.2, end: 1.05 })]] },
  'a hand muted and unmuted': {
    seconds: 2.5,
    changes: [
      [0.5, (e) => e.setMuted('R', true)],
      [0.8, (e) => e.setMuted('R', false)],
    ],
  },
  'the metronome switched off and on': {
    seconds: 2.5,
    changes: [
      [0.6, (e) => (e.metronome = false)],
      [1.1, (e) => (e.metronome = true)],
    ],
  },
  'reeds set while playing': {
    seconds: 2.5,
    changes: [[0.7, (e) => e.setReeds('R', [{ offset: 0 }, { offset: 12, detune: 8 }])]],
  },
  'a seek, a rate change and a pause': {
    seconds: 3.5,
    changes: [
      [0.7, (e) => e.seek(2)],
      [1.3, (e) => e.setRate(1.5)],
      [2.0, (e) => e.pause()],
      [2.3, (e) => e.play()],
    ],
  },
};

/** The names of the scenes of `earlyAgainstUsual`. */
export function earlySceneNames(): string[] {
  return Object.keys(earlyScenes);
}

/**
 * One scene rendered twice: with ticks that come on time, and with the engine allowing for
 * ticks held back a second (so handing over early up to 2 s ahead). Answers the largest
 * difference between the two renderings, the loudest sample, and the positions at every tick.
 */
export async function earlyAgainstUsual(name: string) {
  const scene = earlyScenes[name]!;
  // Two hands of chords and single notes every 0.1 s, beats every 0.25 s, a long tied note.
  const presses = [
    ...Array.from({ length: 60 }, (_, i) => press('R', i / 10, i / 10 + 0.15, i % 3 ? [69 + (i % 5)] : [64, 67, 72])),
    ...Array.from({ length: 15 }, (_, i) => press('L', (2 * i) / 5, (2 * i) / 5 + 0.3, [45 + (i % 4)])),
    press('L', 0.05, 5, [40]),
  ];
  const beats = Array.from({ length: 24 }, (_, i) => ({ time: i / 4, accent: i % 4 === 0 }));
  const render = async (heldBack: number | undefined) => {
    const positions: number[] = [];
    let made = 0;
    const r = await renderScene({
      seconds: scene.seconds,
      presses,
      beats,
      heldBack,
      before: (e) => {
        e.metronome = true;
        scene.before?.(e);
        return e.play();
      },
      during: (e, clock) => {
        // Each change at the first tick at or after its time (ticks come on 128-frame bounds).
        for (; made < scene.changes.length && clock >= scene.changes[made]![0]; made++) void scene.changes[made]![1](e);
        positions.push(e.position);
      },
    });
    return { samples: r.samples, positions };
  };
  const usual = await render(undefined);
  const early = await render(1);
  let difference = 0;
  let peak = 0;
  for (let i = 0; i < usual.samples.length; i++) {
    difference = Math.max(difference, Math.abs(usual.samples[i]! - early.samples[i]!));
    peak = Math.max(peak, Math.abs(usual.samples[i]!));
  }
  return { difference, peak, usual: usual.positions, early: early.positions };
}

/** A stretch of the clock without a tick, and what the scene does around it. */
interface StallScene {
  stallFrom: number;
  stallFor: number;
  loop?: LoopRange;
  /** A seek 25 ms after the first tick that follows the stall. */
  seekAfter?: number;
}

/** Scenes in which the page's thread takes up no tick for a while, by name. */
const stallScenes: Record<string, StallScene> = {
  'a stall of 0.5 s': { stallFrom: 1, stallFor: 0.5 },
  'a stall of 1.5 s': { stallFrom: 1, stallFor: 1.5 },
  'a stall of 3 s': { stallFrom: 1, stallFor: 3 },
  'a stall of 5 s': { stallFrom: 1, stallFor: 5 },
  'a stall across a loop wrap': { stallFrom: 2, stallFor: 3, loop: { start: 0.5, end: 4 } },
  'a stall across several loop wraps': { stallFrom: 1.8, stallFor: 3, loop: { start: 1, end: 2.2 } },
  'a seek just after a stall': { stallFrom: 1, stallFor: 3, seekAfter: 0.5 },
};

/** The names of the scenes of `stalledPlaying`. */
export function stallSceneNames(): string[] {
  return Object.keys(stallScenes);
}

/**
 * Plays a run of short presses in both hands with the metronome on, ticks held back as the
 * page's own timer allows for, and no tick at all for a while. Answers, from the sources
 * started on the audio graph, the sounds heard twice over, the sounds heard from the end of
 * the stall on, the presses due after the stall that did not start at their time, what the
 * engine counted as overdue, and what it said on the console.
 */
export async function stalledPlaying(name: string) {
  const scene = stallScenes[name]!;
  const stallEnd = scene.stallFrom + scene.stallFor;
  const seconds = stallEnd + 1.5;
  // Distinct pitches within any 2.4 s, so that no two presses sound alike.
  const presses = [
    ...Array.from({ length: 20 * seconds }, (_, i) => press('R', i / 20, i / 20 + 0.1, [60 + (i % 48)])),
    ...Array.from({ length: 4 * seconds }, (_, i) => press('L', i / 4, i / 4 + 0.2, [36 + (i % 10), 48 + (i % 10)])),
  ];
  const beats = Array.from({ length: 4 * seconds }, (_, i) => ({ time: i / 4, accent: i % 4 === 0 }));
  const ctx = new OfflineAudioContext(1, Math.round(seconds * 22050), 22050);
  Object.defineProperty(ctx, 'state', { get: () => 'running' });
  const timer = new ManualTimer(1);
  const engine = new PlaybackEngine({ audio: ctx, timer });
  await engine.ready;
  engine.load(presses, [], seconds, beats);
  engine.metronome = true;
  if (scene.loop) engine.setLoop(scene.loop);
  const said: string[] = [];
  const debug = console.debug;
  console.debug = (...args: unknown[]) => said.push(args.join(' '));
  const stop = watchVoices();
  let log: VoiceLog;
  let mapping: Mapping;
  try {
    await engine.play();
    mapping = mappingOf(engine);
    const period = SCHEDULER_PERIOD_MS / 1000;
    const steps = Array.from({ length: Math.floor(seconds / period) }, (_, i) => (i + 1) * period).filter(
      (clock) => clock <= scene.stallFrom || clock >= stallEnd,
    );
    let ticksAfter = 0;
    await renderInSteps(ctx, steps, (clock) => {
      if (clock >= stallEnd && ++ticksAfter === 2 && scene.seekAfter !== undefined) engine.seek(scene.seekAfter);
      timer.fire();
    });
  } finally {
    log = stop();
    console.debug = debug;
    engine.pause();
  }
  const plain = scene.loop === undefined && scene.seekAfter === undefined;
  return {
    twice: heardTwice(log.voices).map((v) => `${v.kind} at ${v.when.toFixed(3)} s, pitch ${v.pitch.toFixed(3)}`),
    heardAfter: log.voices.filter((v) => v.until > v.when && v.when >= stallEnd).length,
    // Counted from the end of the stall and its look-ahead, where every press starts at its time again.
    unstarted: plain ? lateness(log, presses, mapping, undefined, stallEnd + 0.2 - log.ticks[0]!).unstarted : 0,
    overdue: engine.overdue,
    said,
  };
}
