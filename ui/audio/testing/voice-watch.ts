// Page-side watch over every sound the engine hands to the audio graph, for the lateness
// benchmark and the end-to-end check: each sample player, synthesized voice and click with
// how far ahead of the clock it was handed over, and each scheduler tick (seen through the
// expression gain's one approach per tick). Sample players have a `start` of their own
// (AudioBufferSourceNode.prototype), the oscillators share AudioScheduledSourceNode's, so
// both are wrapped.
import type { Press } from '../../model/plan';
import { pieceArchive } from '../../model/testing/archive';
import { randomPiece } from '../../model/testing/pieces';
import { DEFAULT_REEDS, EXPRESSION_TIME_CONSTANT, type Overdue, type PlaybackEngine } from '../engine';
import { CLICK_WAVE } from '../sampler';

export type VoiceKind = 'sample' | 'synth' | 'click';

export interface HandedVoice {
  readonly kind: VoiceKind;
  /** The clock time the sound was asked to start at. */
  readonly when: number;
  /** `when` less the clock's time at the handover: at or below 0 the sound starts late. */
  readonly lead: number;
  /** The sample player's playback rate, or the oscillator's frequency, at the handover. */
  readonly pitch: number;
  /** The clock time it was last asked to stop at; a sound stopped at or before `when` is never heard. */
  until: number;
}

export interface VoiceLog {
  readonly voices: HandedVoice[];
  /** Clock times of the scheduler's ticks. */
  readonly ticks: number[];
  /** The page's time (performance.now, ms) at each tick. */
  readonly tickWalls: number[];
  /** The page's animation frames: when each callback began and when its script (microtasks included) ended, ms. */
  readonly frames: Array<{ readonly start: number; readonly end: number }>;
}

function kindOf(source: AudioScheduledSourceNode): VoiceKind | undefined {
  if (source instanceof AudioBufferSourceNode) return 'sample';
  if (source instanceof OscillatorNode) return source.type === CLICK_WAVE ? 'click' : 'synth';
  return undefined;
}

type Method = (this: unknown, ...args: unknown[]) => unknown;

/** Starts logging; the result stops it and answers the log. */
export function watchVoices(): () => VoiceLog {
  const voices: HandedVoice[] = [];
  const ticks: number[] = [];
  const tickWalls: number[] = [];
  const frames: Array<{ start: number; end: number }> = [];
  const restore: Array<() => void> = [];
  const wrap = (proto: object, name: string, replacement: (original: Method) => Method): void => {
    const original = Reflect.get(proto, name) as Method;
    Object.defineProperty(proto, name, { value: replacement(original), configurable: true, writable: true });
    restore.push(() => Object.defineProperty(proto, name, { value: original, configurable: true, writable: true }));
  };
  const handed = new WeakMap<AudioScheduledSourceNode, HandedVoice>();
  const logStart = (original: Method): Method =>
    function (this: unknown, ...args: unknown[]) {
      const source = this as AudioScheduledSourceNode;
      const kind = kindOf(source);
      const when = typeof args[0] === 'number' ? args[0] : 0;
      if (kind !== undefined) {
        const pitch =
          source instanceof AudioBufferSourceNode
            ? source.playbackRate.value
            : (source as OscillatorNode).frequency.value * 2 ** ((source as OscillatorNode).detune.value / 1200);
        const voice = { kind, when, lead: when - source.context.currentTime, pitch, until: Infinity };
        voices.push(voice);
        handed.set(source, voice);
      }
      return original.apply(this, args);
    };
  const logStop = (original: Method): Method =>
    function (this: unknown, ...args: unknown[]) {
      const voice = handed.get(this as AudioScheduledSourceNode);
      if (voice !== undefined) voice.until = typeof args[0] === 'number' ? args[0] : 0;
      return original.apply(this, args);
    };
  // Where the sample players' class has no `start` of its own, the shared one sees them.
  for (const [name, log] of [
    ['start', logStart],
    ['stop', logStop],
  ] as const) {
    if (Object.hasOwn(AudioBufferSourceNode.prototype, name)) wrap(AudioBufferSourceNode.prototype, name, log);
    wrap(AudioScheduledSourceNode.prototype, name, log);
  }
  wrap(
    AudioParam.prototype,
    'setTargetAtTime',
    (original) =>
      function (this: unknown, ...args: unknown[]) {
        if (args[2] === EXPRESSION_TIME_CONSTANT && typeof args[1] === 'number') {
          ticks.push(args[1]);
          tickWalls.push(performance.now());
        }
        return original.apply(this, args);
      },
  );
  // The stage's frame callbacks, timed with the renders they set off (those run as microtasks).
  if (typeof globalThis.requestAnimationFrame === 'function') {
    wrap(
      globalThis,
      'requestAnimationFrame',
      (original) =>
        function (this: unknown, ...args: unknown[]) {
          const callback = args[0] as FrameRequestCallback;
          return original.call(this, (now: number) => {
            const start = performance.now();
            try {
              callback(now);
            } finally {
              queueMicrotask(() => frames.push({ start, end: performance.now() }));
            }
          });
        },
    );
  }
  return () => {
    for (const undo of restore.reverse()) undo();
    return { voices, ticks, tickWalls, frames };
  };
}

export interface Lateness {
  readonly sample: number;
  readonly synth: number;
  readonly click: number;
  /** Sounds handed over at or after their start time. */
  readonly late: number;
  /** The least lead over the clock, seconds. */
  readonly leastLead: number;
  /** The first late sounds: their kind, clock seconds from the first tick and lead in ms. */
  readonly lateAt: string[];
  /** Presses due between the first and the last tick that no voice started at their time. */
  readonly unstarted: number;
  /** Voices heard beyond the presses due at their time: handed over twice. */
  readonly twice: number;
  readonly expected: number;
  /** What the engine itself counted as overdue meanwhile, where it counts. */
  readonly overdue: Overdue | undefined;
  /** Gaps between ticks in seconds of the audio clock … */
  readonly ticks: number;
  readonly medianGap: number;
  readonly longestGap: number;
  readonly gapsOver: Record<string, number>;
  /** … and of the page's own time. */
  readonly wallGaps: { readonly median: number; readonly longest: number; readonly over: Record<string, number> };
  /** Gaps of the page's time between ticks longer than the usual look-ahead, with the frames' script meanwhile. */
  readonly stalls: Stall[];
}

/**
 * The sounds of `voices` that repeat one heard already: the same kind, start, stop and pitch.
 * A press or beat handed over twice makes such a pair; two presses alike in all of that
 * would too, which the plans here do not hold.
 */
export function heardTwice(voices: readonly HandedVoice[]): HandedVoice[] {
  const seen = new Set<string>();
  return voices.filter((v) => {
    if (v.until <= v.when) return false;
    const key = `${v.kind} ${v.when} ${v.until} ${v.pitch}`;
    if (!seen.has(key)) {
      seen.add(key);
      return false;
    }
    return true;
  });
}

/** A stretch in which the page's thread took up no tick. */
export interface Stall {
  /** Seconds of the page's time from the first tick. */
  readonly at: number;
  readonly ms: number;
  /** Animation frames whose callbacks began in the stretch, their script in all and the longest. */
  readonly frames: number;
  readonly scriptMs: number;
  readonly longestFrameMs: number;
}

/** The tick gaps of `log` of at least `least` seconds on the page's clock, with the frames' script in each. */
export function stallsOf(log: VoiceLog, least: number): Stall[] {
  const walls = log.tickWalls;
  const stalls: Stall[] = [];
  for (let i = 1; i < walls.length; i++) {
    const from = walls[i - 1]!;
    const to = walls[i]!;
    if (to - from < least * 1000) continue;
    const inside = log.frames.filter((f) => f.start >= from && f.start < to).map((f) => f.end - f.start);
    stalls.push({
      at: (from - walls[0]!) / 1000,
      ms: to - from,
      frames: inside.length,
      scriptMs: inside.reduce((a, b) => a + b, 0),
      longestFrameMs: Math.max(0, ...inside),
    });
  }
  return stalls;
}

/** Where the engine plays a piece time: its own mapping, read while it plays. */
export interface Mapping {
  readonly anchorCtx: number;
  readonly anchorPos: number;
  readonly rate: number;
}

export function mappingOf(engine: PlaybackEngine): Mapping {
  const { anchorCtx, anchorPos } = engine['cursor'];
  return { anchorCtx, anchorPos, rate: engine['rate'] };
}

/**
 * Figures for a log taken while `engine` played `presses` without a loop from one start:
 * every voice's lead, and every press due from `skip` clock seconds after the first tick
 * to the last tick matched to voices heard from exactly its time (a late voice starts at
 * its tick instead, so it counts as unstarted too; voices beyond the press's own count as
 * handed over twice).
 */
export function lateness(
  log: VoiceLog,
  presses: readonly Press[],
  mapping: Mapping,
  overdue: Overdue | undefined,
  skip = 0,
): Lateness {
  const count = (kind: VoiceKind) => log.voices.filter((v) => v.kind === kind).length;
  // Voices by their start; one taken back before it starts is never heard. A synthesized
  // voice starts two oscillators.
  const heard = new Map<number, number>();
  const key = (clock: number) => Math.round(clock * 1e6);
  for (const v of log.voices)
    if (v.kind !== 'click' && v.until > v.when)
      heard.set(key(v.when), (heard.get(key(v.when)) ?? 0) + (v.kind === 'sample' ? 1 : 0.5));
  const due = new Map<number, number>();
  const from = (log.ticks[0] ?? Infinity) + skip;
  const to = log.ticks.at(-1) ?? -Infinity;
  for (const p of presses) {
    const at = mapping.anchorCtx + (p.start - mapping.anchorPos) / mapping.rate;
    if (at < from || at > to || p.start < mapping.anchorPos) continue;
    due.set(key(at), (due.get(key(at)) ?? 0) + p.pitches.length * (p.reeds ?? DEFAULT_REEDS).length);
  }
  let expected = 0;
  let unstarted = 0;
  let twice = 0;
  for (const [at, n] of due) {
    expected += n;
    unstarted += Math.max(0, n - (heard.get(at) ?? 0));
    twice += Math.max(0, (heard.get(at) ?? 0) - n);
  }
  const gapsOf = (times: readonly number[], unit: number) => {
    const gaps = times
      .slice(1)
      .map((t, i) => (t - times[i]!) * unit)
      .sort((a, b) => a - b);
    const over = Object.fromEntries([0.1, 0.15, 0.5, 1].map((s) => [`${s} s`, gaps.filter((g) => g >= s).length]));
    return { median: gaps[Math.floor(gaps.length / 2)] ?? NaN, longest: gaps.at(-1) ?? NaN, over };
  };
  const clockGaps = gapsOf(log.ticks, 1);
  return {
    sample: count('sample'),
    synth: count('synth'),
    click: count('click'),
    late: log.voices.filter((v) => v.lead <= 0).length,
    lateAt: log.voices
      .filter((v) => v.lead <= 0)
      .slice(0, 20)
      .map((v) => `${v.kind} at ${(v.when - (log.ticks[0] ?? 0)).toFixed(2)} s, ${(v.lead * 1000).toFixed(1)} ms`),
    leastLead: log.voices.reduce((least, v) => Math.min(least, v.lead), Infinity),
    unstarted,
    twice,
    expected,
    overdue,
    ticks: log.ticks.length,
    medianGap: clockGaps.median,
    longestGap: clockGaps.longest,
    gapsOver: clockGaps.over,
    wallGaps: gapsOf(log.tickWalls, 1 / 1000),
    stalls: stallsOf(log, 0.15),
  };
}

/** The generated 20,000-press piece of the benchmarks on the B-griff button accordion, as an archive. */
export function denseArchive(): Uint8Array {
  return pieceArchive(randomPiece(20260, { pressesPerHand: 10_000, chord: 3, instrument: 'button-accordion-b' }));
}
