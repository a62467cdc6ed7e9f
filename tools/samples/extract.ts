// Picks the stereo sample pairs of one preset out of a SoundFont and mixes each
// pair to a mono recording with its root, key range and loop points.

import {
  Gen,
  SampleType,
  SoundFontError,
  rangeAmount,
  samplePcm,
  signedAmount,
  zonesOf,
  type SampleHeader,
  type SoundFont,
} from './sf2';

export interface Recording {
  root: number;
  low: number;
  high: number;
  /** Fine tuning in cents from the zone's tune generators and the sample's pitch correction. */
  tune: number;
  sampleRate: number;
  /** Loop points in frames from the recording's first frame. */
  loopStart: number;
  loopEnd: number;
  pcm: Int16Array;
  names: { left: string; right: string };
}

interface KeyZone {
  low: number;
  high: number;
  root: number;
  tune: number;
  sample: SampleHeader;
}

const Tune = { coarse: 51, fine: 52 } as const;

function nextBag(headers: { bagIndex: number }[], index: number, total: number): number {
  return headers[index + 1]?.bagIndex ?? total;
}

/** Every sample zone the preset reaches, with key ranges narrowed by the preset zone. */
function keyZones(font: SoundFont, bank: number, program: number): KeyZone[] {
  const index = font.presets.findIndex((p) => p.bank === bank && p.program === program);
  const preset = font.presets[index];
  if (!preset) throw new SoundFontError(`no preset at bank ${bank}, program ${program}`);
  const out: KeyZone[] = [];
  const presetZones = zonesOf(
    font.presetBags,
    font.presetGenerators,
    preset.bagIndex,
    nextBag(font.presets, index, font.presetBags.length - 1),
    Gen.instrument,
  );
  for (const pz of presetZones) {
    const outer = rangeAmount(pz.generators.get(Gen.keyRange) ?? 0x7f00);
    const instIndex = pz.generators.get(Gen.instrument) ?? -1;
    const inst = font.instruments[instIndex];
    if (!inst) throw new SoundFontError(`preset zone names missing instrument ${instIndex}`);
    const zones = zonesOf(
      font.instrumentBags,
      font.instrumentGenerators,
      inst.bagIndex,
      nextBag(font.instruments, instIndex, font.instrumentBags.length - 1),
      Gen.sampleId,
    );
    for (const iz of zones) {
      const sampleIndex = iz.generators.get(Gen.sampleId) ?? -1;
      const sample = font.samples[sampleIndex];
      if (!sample) throw new SoundFontError(`instrument ${inst.name} names missing sample ${sampleIndex}`);
      const inner = rangeAmount(iz.generators.get(Gen.keyRange) ?? 0x7f00);
      const override = iz.generators.get(Gen.overridingRootKey);
      const low = Math.max(outer.low, inner.low);
      const high = Math.min(outer.high, inner.high);
      if (low > high) continue;
      out.push({
        low,
        high,
        root: override !== undefined && override <= 127 ? override : sample.originalPitch,
        tune:
          100 * signedAmount(iz.generators.get(Tune.coarse) ?? 0) +
          signedAmount(iz.generators.get(Tune.fine) ?? 0) +
          sample.pitchCorrection,
        sample,
      });
    }
  }
  return out;
}

/** (L + R) / 2, rounded down, so the mix never clips. */
export function mixToMono(left: Int16Array, right: Int16Array): Int16Array {
  if (left.length !== right.length)
    throw new SoundFontError(`stereo halves differ in length (${left.length}, ${right.length})`);
  const out = new Int16Array(left.length);
  for (let i = 0; i < out.length; i++) out[i] = ((left[i] ?? 0) + (right[i] ?? 0)) >> 1;
  return out;
}

/**
 * The preset's recordings in key order: each key range must hold exactly one
 * left and one right sample with the same length, rate and loop.
 */
export function stereoRecordings(font: SoundFont, bank: number, program: number): Recording[] {
  const byRange = new Map<string, KeyZone[]>();
  for (const z of keyZones(font, bank, program)) {
    const key = `${z.low}-${z.high}`;
    byRange.set(key, [...(byRange.get(key) ?? []), z]);
  }
  const recordings: Recording[] = [];
  for (const [range, zones] of byRange) {
    const left = zones.find((z) => z.sample.type === SampleType.left);
    const right = zones.find((z) => z.sample.type === SampleType.right);
    if (zones.length !== 2 || !left || !right) throw new SoundFontError(`keys ${range} do not hold one stereo pair`);
    const l = left.sample;
    const r = right.sample;
    const same =
      l.end - l.start === r.end - r.start &&
      l.sampleRate === r.sampleRate &&
      l.loopStart - l.start === r.loopStart - r.start &&
      l.loopEnd - l.start === r.loopEnd - r.start &&
      left.root === right.root &&
      left.tune === right.tune;
    if (!same) throw new SoundFontError(`keys ${range}: ${l.name} and ${r.name} do not match`);
    recordings.push({
      root: left.root,
      low: left.low,
      high: left.high,
      tune: left.tune,
      sampleRate: l.sampleRate,
      loopStart: l.loopStart - l.start,
      loopEnd: l.loopEnd - l.start,
      pcm: mixToMono(samplePcm(font, l), samplePcm(font, r)),
      names: { left: l.name, right: r.name },
    });
  }
  return recordings.sort((a, b) => a.low - b.low);
}
