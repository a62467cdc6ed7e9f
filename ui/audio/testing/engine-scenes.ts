// Page-side helpers for the engine's real-audio tests: an engine on an
// OfflineAudioContext whose scheduler is ticked from the rendering itself every
// 25 ms of clock time, and measurements on what it rendered.
import type { Beat, CurvePoint, Press } from '../../model/plan';
import { PlaybackEngine, SCHEDULER_PERIOD_MS } from '../engine';
import type { TickTimer } from '../engine';
import { renderInSteps } from './analysis';

/** A scheduler timer that runs only when told to. */
export class ManualTimer implements TickTimer {
  private tick: (() => void) | undefined;

  /** `heldBack`: the gap the engine is to allow for, as for the page's own ticks. */
  constructor(readonly heldBack?: number) {}

  start(tick: () => void): () => void {
    this.tick = tick;
    return () => {
      if (this.tick === tick) this.tick = undefined;
    };
  }

  get running(): boolean {
    return this.tick !== undefined;
  }

  fire(): void {
    this.tick?.();
  }
}

export interface Scene {
  seconds: number;
  sampleRate?: number;
  presses?: Press[];
  beats?: Beat[];
  curve?: CurvePoint[];
  duration?: number;
  /** An output latency (seconds) for the output to report, as a sound card's would. */
  latency?: number;
  /** The gap between ticks the engine is to allow for (none: ticks come on time). */
  heldBack?: number;
  /** After `load`, before rendering starts: set rate, loop, metronome, then play. */
  before(engine: PlaybackEngine): Promise<void> | void;
  /** At each 25 ms step of the clock, before the scheduler tick. */
  during?(engine: PlaybackEngine, clock: number): void;
}

export interface Rendered {
  samples: Float32Array;
  sampleRate: number;
  ready: boolean;
  engine: PlaybackEngine;
}

export async function renderScene(scene: Scene): Promise<Rendered> {
  const sampleRate = scene.sampleRate ?? 44100;
  const ctx = new OfflineAudioContext(1, Math.round(scene.seconds * sampleRate), sampleRate);
  // Rendering in steps suspends the context between steps; to the engine it is an output
  // that runs, so a play commanded during the rendering does not try to resume it.
  Object.defineProperty(ctx, 'state', { get: () => 'running' });
  if (scene.latency !== undefined) Object.defineProperty(ctx, 'outputLatency', { value: scene.latency });
  const timer = new ManualTimer(scene.heldBack);
  const engine = new PlaybackEngine({ audio: ctx, timer });
  const ready = await engine.ready;
  const presses = scene.presses ?? [];
  const duration = scene.duration ?? presses.reduce((end, p) => Math.max(end, p.end), 0);
  engine.load(presses, scene.curve ?? [], duration, scene.beats ?? []);
  await scene.before(engine);
  const period = SCHEDULER_PERIOD_MS / 1000;
  const steps = Array.from({ length: Math.floor(scene.seconds / period) }, (_, i) => (i + 1) * period);
  const buffer = await renderInSteps(ctx, steps, (clock) => {
    scene.during?.(engine, clock);
    timer.fire();
  });
  return { samples: buffer.getChannelData(0), sampleRate, ready, engine };
}

let nextId = 1;
export function press(
  hand: 'R' | 'L',
  start: number,
  end: number,
  pitches: number[],
  extra: Partial<Press> = {},
): Press {
  return {
    id: nextId++,
    hand,
    button: `${hand}-x${nextId}`,
    finger: null,
    fingerHidden: false,
    pitches,
    start,
    end,
    ...extra,
  };
}

/**
 * How late the platform's compressor (at its default settings, as the engine uses it)
 * lets a sound through: it looks ahead, so onsets in the engine's output arrive late by this.
 */
export async function compressorDelay(sampleRate = 44100): Promise<number> {
  const probe = new OfflineAudioContext(1, sampleRate / 2, sampleRate);
  const osc = probe.createOscillator();
  osc.connect(probe.createDynamicsCompressor()).connect(probe.destination);
  osc.start(0.25);
  const samples = (await probe.startRendering()).getChannelData(0);
  return samples.findIndex((v) => Math.abs(v) > 1e-5) / sampleRate - 0.25;
}

/** The first frame at or after `from` seconds whose magnitude exceeds `threshold`, in seconds; −1 when none. */
export function onsetAfter(r: Rendered, from: number, threshold = 1e-5): number {
  for (let i = Math.max(0, Math.floor(from * r.sampleRate)); i < r.samples.length; i++) {
    if (Math.abs(r.samples[i]!) > threshold) return i / r.sampleRate;
  }
  return -1;
}

/** Just after the last frame whose magnitude exceeds `threshold`, in seconds; 0 when none. */
export function silentFrom(r: Rendered, threshold = 1e-5): number {
  for (let i = r.samples.length - 1; i >= 0; i--) {
    if (Math.abs(r.samples[i]!) > threshold) return (i + 1) / r.sampleRate;
  }
  return 0;
}

/** Largest magnitude in [from, to) seconds. */
export function peakIn(r: Rendered, from: number, to: number): number {
  let peak = 0;
  const end = Math.min(r.samples.length, Math.floor(to * r.sampleRate));
  for (let i = Math.max(0, Math.floor(from * r.sampleRate)); i < end; i++)
    peak = Math.max(peak, Math.abs(r.samples[i]!));
  return peak;
}

/** Amplitude of one frequency over [from, to) seconds (a single-bin Fourier sum, Hann window). */
export function toneLevel(r: Rendered, frequency: number, from: number, to: number): number {
  const a = Math.max(0, Math.floor(from * r.sampleRate));
  const b = Math.min(r.samples.length, Math.floor(to * r.sampleRate));
  const n = b - a;
  if (n <= 1) return 0;
  let re = 0;
  let im = 0;
  let weight = 0;
  const w = (2 * Math.PI * frequency) / r.sampleRate;
  for (let i = 0; i < n; i++) {
    const hann = 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (n - 1));
    const x = r.samples[a + i]! * hann;
    re += x * Math.cos(w * i);
    im -= x * Math.sin(w * i);
    weight += hann;
  }
  return (2 * Math.hypot(re, im)) / weight;
}

/** The quietest of the windows of `window` seconds that cover [from, to), as RMS. */
export function quietestWindow(r: Rendered, from: number, to: number, window: number): number {
  let quietest = Infinity;
  const size = Math.max(1, Math.round(window * r.sampleRate));
  for (let a = Math.floor(from * r.sampleRate); a + size <= Math.floor(to * r.sampleRate); a += size) {
    let sum = 0;
    for (let i = a; i < a + size; i++) sum += r.samples[i]! ** 2;
    quietest = Math.min(quietest, Math.sqrt(sum / size));
  }
  return quietest;
}
