import { describe, expect, it } from 'vitest';
import { autocorrelationPitch, peakOf, rmsOf, zeroCrossingFrequency } from './analysis';

const rate = 48000;
const wave = (hz: number, shape: (phase: number) => number, seconds = 0.2): Float32Array =>
  Float32Array.from({ length: seconds * rate }, (_, i) => shape(((i * hz) / rate) % 1));
const sine = (p: number): number => Math.sin(2 * Math.PI * p);
const saw = (p: number): number => 2 * p - 1;

describe('measurements', () => {
  it.each([
    ['a sine', 440, sine],
    ['a sawtooth', 110, saw],
    ['a sawtooth off the frame grid', 277.18, saw],
  ])('autocorrelation finds the pitch of %s at %d Hz', (_, hz, shape) => {
    expect(autocorrelationPitch(wave(hz, shape), rate, 0, rate * 0.2) / hz).toBeCloseTo(1, 3);
  });

  it('autocorrelation does not drop an octave on a strong second harmonic', () => {
    const mixed = wave(300, (p) => 0.4 * sine(p) + sine(2 * p));
    expect(autocorrelationPitch(mixed, rate, 0, mixed.length) / 300).toBeCloseTo(1, 3);
  });

  it.each([1320, 1760])('zero crossings give %d Hz', (hz) => {
    expect(zeroCrossingFrequency(wave(hz, sine, 0.05), rate, 0, 0.05 * rate) / hz).toBeCloseTo(1, 4);
  });

  it('measures level: a sine of amplitude 0.5', () => {
    const s = wave(1000, (p) => 0.5 * sine(p));
    expect(rmsOf(s, 0, s.length)).toBeCloseTo(0.5 / Math.SQRT2, 4);
    expect(peakOf(s, 0, s.length)).toBeCloseTo(0.5, 4);
  });
});
