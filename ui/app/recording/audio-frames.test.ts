import { describe, expect, it } from 'vitest';
import { AudioFramer, StreamResampler } from './audio-frames';

const sine = (n: number, rate: number, hz: number, from = 0): Float32Array =>
  Float32Array.from({ length: n }, (_, i) => Math.sin((2 * Math.PI * hz * (from + i)) / rate));

/** Feeds `input` in blocks of the given sizes, in turn; answers all output of channel 0. */
function resampleInBlocks(resampler: StreamResampler, input: Float32Array, sizes: number[]): Float32Array {
  const out: number[] = [];
  for (let at = 0, k = 0; at < input.length; k++) {
    const n = Math.min(sizes[k % sizes.length]!, input.length - at);
    const block = input.subarray(at, at + n);
    out.push(...resampler.push([block, block])[0]!);
    at += n;
  }
  return Float32Array.from(out);
}

describe('StreamResampler', () => {
  it('passes samples through unchanged at equal rates, whatever the block sizes', () => {
    const input = Float32Array.from({ length: 1000 }, (_, i) => (i % 17) / 17 - 0.5);
    const out = resampleInBlocks(new StreamResampler(48_000, 48_000, 2), input, [128, 7, 300]);
    // Two samples wait for the neighbours that follow them.
    expect(out.length).toBe(998);
    expect(Array.from(out)).toEqual(Array.from(input.subarray(0, 998)));
  });

  // Cubic interpolation is near exact well below the input's Nyquist rate and within a few
  // per cent at a fifth of its rate; a seam between blocks would be far larger.
  it.each([
    [44_100, 1000, 0.002],
    [44_100, 9000, 0.07],
    [32_000, 3000, 0.025],
    [96_000, 5000, 0.002],
  ])('turns a %s Hz stream of a %s Hz tone into the same tone at 48 kHz, without seams', (rate, hz, tolerance) => {
    const seconds = 0.5;
    const input = sine(rate * seconds, rate, hz);
    const out = resampleInBlocks(new StreamResampler(rate, 48_000, 2), input, [128, 2048, 333]);
    expect(Math.abs(out.length - 48_000 * seconds)).toBeLessThanOrEqual(3);
    // Each output sample sits at time k / 48000 on the same tone.
    const expected = sine(out.length, 48_000, hz);
    let worst = 0;
    for (let k = 0; k < out.length; k++) worst = Math.max(worst, Math.abs(out[k]! - expected[k]!));
    expect(worst).toBeLessThan(tolerance);
  });
});

describe('AudioFramer', () => {
  it('cuts a stream into exact frames stamped from the count before them', () => {
    const framer = new AudioFramer(1024, 48_000, 2);
    const left = Float32Array.from({ length: 3000 }, (_, i) => i);
    const right = Float32Array.from({ length: 3000 }, (_, i) => -i);
    const frames = [
      ...framer.push([left.subarray(0, 1000), right.subarray(0, 1000)]),
      ...framer.push([left.subarray(1000), right.subarray(1000)]),
    ];
    expect(frames.map((f) => f.timestamp)).toEqual([0, 21_333]);
    expect(frames[1]!.data[0]).toBe(1024);
    expect(frames[1]!.data[1024]).toBe(-1024);
    const rest = framer.flush()!;
    expect(rest.timestamp).toBe(42_667);
    // 3000 − 2048 samples, then silence to the frame's end.
    expect(rest.data[951]).toBe(2999);
    expect(rest.data[952]).toBe(0);
    expect(rest.data.length).toBe(2048);
    expect(framer.flush()).toBeUndefined();
  });

  it('puts the first sample at its place: silence before a late start, a cut after an early one', () => {
    const late = new AudioFramer(960, 48_000, 2);
    const padded = late.padSilence(1000);
    const after = late.push([new Float32Array(960).fill(1), new Float32Array(960).fill(1)]);
    expect(padded.length).toBe(1);
    expect(after[0]!.data[39]).toBe(0);
    expect(after[0]!.data[40]).toBe(1);

    const early = new AudioFramer(960, 48_000, 2);
    early.skip(100);
    const ramp = Float32Array.from({ length: 1060 }, (_, i) => i);
    const [first] = early.push([ramp, ramp]);
    expect(first!.timestamp).toBe(0);
    expect(first!.data[0]).toBe(100);
  });
});
