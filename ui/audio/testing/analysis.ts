// Measurements on rendered audio for the real-audio tests. Runs in the page
// (loaded through the harness) and in Node alike: no DOM except where noted.

/** Root mean square of the frames [from, to). */
export function rmsOf(samples: Float32Array, from: number, to: number): number {
  let sum = 0;
  const a = Math.max(0, Math.floor(from));
  const b = Math.min(samples.length, Math.floor(to));
  for (let i = a; i < b; i++) sum += (samples[i] ?? 0) ** 2;
  return b > a ? Math.sqrt(sum / (b - a)) : 0;
}

/** Largest absolute value among the frames [from, to). */
export function peakOf(samples: Float32Array, from: number, to: number): number {
  let peak = 0;
  const b = Math.min(samples.length, Math.floor(to));
  for (let i = Math.max(0, Math.floor(from)); i < b; i++) peak = Math.max(peak, Math.abs(samples[i] ?? 0));
  return peak;
}

/** The frames of a span given in seconds. */
export const frames = (sampleRate: number, seconds: number): number => Math.round(seconds * sampleRate);

/**
 * Frequency from the rising zero crossings in [from, to), interpolated between
 * frames: (crossings − 1) periods between the first and the last. For plain
 * waves (sine, triangle) only.
 */
export function zeroCrossingFrequency(samples: Float32Array, sampleRate: number, from: number, to: number): number {
  let first = -1;
  let last = -1;
  let count = 0;
  for (let i = Math.max(1, Math.floor(from)); i < Math.min(samples.length, to); i++) {
    const a = samples[i - 1] ?? 0;
    const b = samples[i] ?? 0;
    if (a < 0 && b >= 0) {
      const at = i - 1 + a / (a - b);
      if (first < 0) first = at;
      last = at;
      count++;
    }
  }
  return count > 1 ? ((count - 1) * sampleRate) / (last - first) : 0;
}

/**
 * Fundamental frequency of [from, to) by normalised autocorrelation: the
 * shortest lag whose correlation comes within 10 % of the best one inside
 * minHz…maxHz (so an octave below the true pitch is not chosen), refined by a
 * parabola through its neighbours.
 */
export function autocorrelationPitch(
  samples: Float32Array,
  sampleRate: number,
  from: number,
  to: number,
  minHz = 50,
  maxHz = 2000,
): number {
  const minLag = Math.max(2, Math.floor(sampleRate / maxHz));
  const maxLag = Math.ceil(sampleRate / minHz);
  const start = Math.max(0, Math.floor(from));
  const n = Math.min(samples.length, Math.floor(to)) - start - maxLag - 1;
  if (n <= 0) return 0;
  const corr = new Float64Array(maxLag + 2);
  for (let lag = minLag - 1; lag <= maxLag + 1; lag++) {
    let xy = 0;
    let xx = 0;
    let yy = 0;
    for (let i = start; i < start + n; i++) {
      const x = samples[i] ?? 0;
      const y = samples[i + lag] ?? 0;
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    corr[lag] = xx > 0 && yy > 0 ? xy / Math.sqrt(xx * yy) : 0;
  }
  let best = 0;
  for (let lag = minLag; lag <= maxLag; lag++) best = Math.max(best, corr[lag] ?? 0);
  for (let lag = minLag; lag <= maxLag; lag++) {
    const c = corr[lag] ?? 0;
    if (c >= 0.9 * best && c >= (corr[lag - 1] ?? 0) && c >= (corr[lag + 1] ?? 0)) {
      const a = corr[lag - 1] ?? 0;
      const b = corr[lag + 1] ?? 0;
      const bend = a - 2 * c + b;
      const shift = bend < 0 ? (0.5 * (a - b)) / bend : 0;
      return sampleRate / (lag + shift);
    }
  }
  return 0;
}

/** A mono 16-bit WAV file of the given samples (−1…1). */
export function wavBytes(samples: Float32Array, sampleRate: number): ArrayBuffer {
  const bytes = new ArrayBuffer(44 + samples.length * 2);
  const view = new DataView(bytes);
  const text = (at: number, s: string): void => {
    for (let i = 0; i < s.length; i++) view.setUint8(at + i, s.charCodeAt(i));
  };
  text(0, 'RIFF');
  view.setUint32(4, 36 + samples.length * 2, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  text(36, 'data');
  view.setUint32(40, samples.length * 2, true);
  samples.forEach((v, i) => view.setInt16(44 + i * 2, Math.round(Math.max(-1, Math.min(1, v)) * 32767), true));
  return bytes;
}

/** Renders `ctx`, pausing at each time (clock seconds, moved to the next render quantum) to call `at`. */
export async function renderInSteps(
  ctx: OfflineAudioContext,
  times: readonly number[],
  at: (time: number) => void | Promise<void>,
): Promise<AudioBuffer> {
  const quantum = 128;
  const stops = new Set(times.map((t) => Math.ceil((t * ctx.sampleRate) / quantum) * quantum));
  for (const frame of stops) {
    if (frame <= 0 || frame >= ctx.length) continue;
    void ctx.suspend(frame / ctx.sampleRate).then(async () => {
      await at(ctx.currentTime);
      await ctx.resume();
    });
  }
  return ctx.startRendering();
}
