// Six looped accordion recordings, each covering a range of notes, transposed
// by playback rate and shaped by a short envelope. Also the entry point of the
// engine's sound sources: the synthesized voice and the click live beside it.
import type { Cents } from '../model/units';
import accordion60 from '../../assets/accordion-60.flac?url';
import accordion66 from '../../assets/accordion-66.flac?url';
import accordion72 from '../../assets/accordion-72.flac?url';
import accordion78 from '../../assets/accordion-78.flac?url';
import accordion84 from '../../assets/accordion-84.flac?url';
import accordion90 from '../../assets/accordion-90.flac?url';
import { STOP_AFTER, envelopeGain, fadeOut, stopQuietly } from './voice';
import type { Voice, VoiceRequest } from './voice';

export { SYNTH_WAVE, synthVoice } from './synth-voice';
export { CLICK_WAVE, metronomeClick } from './metronome-click';
export type { Voice, VoiceEnded, VoiceRequest } from './voice';

export interface SampleZone {
  /** The recording (FLAC) in the embedded assets. */
  url: string;
  /** Lowest and highest MIDI note the zone covers, both included. */
  low: number;
  high: number;
  /** The note the recording sounds at playback rate 1. */
  root: number;
  /** The sustained part that repeats while a note is held, in seconds of the recording. */
  loopStart: number;
  loopEnd: number;
  tune: Cents;
}

export type LoadedZone = SampleZone & { readonly buffer: AudioBuffer };

export const SAMPLER_PEAK = 0.6;
export const SAMPLER_ENVELOPE = { attack: 0.01, release: 0.12 } as const;
/** The source stops this long after the hold end, once the release is over. */
export const SAMPLER_TAIL = 0.13;

// Roots, key ranges and loop points as `npx tsx tools/samples/make-samples.ts`
// reads them from the sound font (22,050 Hz mono; recording lengths in frames:
// 182309, 141154, 99672, 71988, 59488, 24829).
export const sampleZones: readonly SampleZone[] = [
  { url: accordion60, root: 60, low: 0, high: 60, loopStart: 1.66118, loopEnd: 8.26472, tune: 0 },
  { url: accordion66, root: 66, low: 61, high: 66, loopStart: 1.98132, loopEnd: 6.39746, tune: 0 },
  { url: accordion72, root: 72, low: 67, high: 72, loopStart: 1.60408, loopEnd: 4.51664, tune: 0 },
  { url: accordion78, root: 78, low: 73, high: 78, loopStart: 1.07633, loopEnd: 3.26367, tune: 0 },
  { url: accordion84, root: 84, low: 79, high: 84, loopStart: 0.35796, loopEnd: 2.69569, tune: 0 },
  { url: accordion90, root: 90, low: 85, high: 108, loopStart: 0.15488, loopEnd: 1.1244, tune: 0 },
];

/**
 * The first zone whose range holds the note; else the zone with the nearest
 * root, the earlier one on a tie (notes above 108 from a 4-foot reed, or below 0).
 */
export function pickZone<Z extends SampleZone>(zones: readonly Z[], note: number): Z {
  const inside = zones.find((z) => z.low <= note && note <= z.high);
  if (inside) return inside;
  let best: Z | undefined;
  for (const z of zones) {
    if (!best || Math.abs(z.root - note) < Math.abs(best.root - note)) best = z;
  }
  if (!best) throw new Error('no sample zones');
  return best;
}

async function fetchBuffer(ctx: BaseAudioContext, zone: SampleZone): Promise<LoadedZone> {
  const response = await fetch(zone.url);
  if (!response.ok) throw new Error(`sample ${zone.url}: ${response.status}`);
  // The decoder resamples to the output's rate; loop points are in seconds and stay valid.
  const buffer = await ctx.decodeAudioData(await response.arrayBuffer());
  return { ...zone, buffer };
}

export class Sampler {
  private constructor(readonly zones: readonly LoadedZone[]) {}

  /** Loads every zone at once; one failed fetch or decode fails the whole load. */
  static async load(ctx: BaseAudioContext, zones: readonly SampleZone[] = sampleZones): Promise<Sampler> {
    if (zones.length === 0) throw new Error('no sample zones');
    return new Sampler(await Promise.all(zones.map((zone) => fetchBuffer(ctx, zone))));
  }

  zoneFor(note: number): LoadedZone {
    return pickZone(this.zones, note);
  }

  start(ctx: BaseAudioContext, destination: AudioNode, request: VoiceRequest): Voice {
    const { hand, note, when, end, ended } = request;
    const zone = this.zoneFor(note);
    const source = ctx.createBufferSource();
    source.buffer = zone.buffer;
    source.loop = true;
    source.loopStart = zone.loopStart;
    source.loopEnd = zone.loopEnd;
    source.playbackRate.value = 2 ** ((note - zone.root) / 12 + (zone.tune + (request.detune ?? 0)) / 1200);
    const { node: gain, holdEnd } = envelopeGain(ctx, when, end, SAMPLER_PEAK * (request.level ?? 1), SAMPLER_ENVELOPE);
    source.connect(gain).connect(destination);
    source.start(when);
    source.stop(holdEnd + SAMPLER_TAIL);

    const voice: Voice = {
      hand,
      stop(time) {
        fadeOut(gain.gain, time);
        stopQuietly(source, time + STOP_AFTER);
      },
    };
    source.onended = () => {
      gain.disconnect();
      ended(voice);
    };
    return voice;
  }
}
