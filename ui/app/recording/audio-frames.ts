// Turns the audio output's stream of blocks into the fixed-size frames an audio encoder
// takes: resampled to the encoder's rate, cut into exactly `frameSize` frames (1024 for
// AAC, 960 for Opus; other sizes give wrong time stamps), each stamped from the count of
// frames before it. Pure arithmetic, so it is tested without an audio output.

/** One encoder frame: planar samples, channel after channel, and its time in microseconds. */
export interface AudioFrameData {
  readonly timestamp: number;
  readonly data: Float32Array<ArrayBuffer>;
}

/**
 * Resamples a stream of planar blocks from one rate to another with four-point cubic
 * (Catmull–Rom) interpolation; keeps what it needs of one block for the next, so blocks
 * join without a seam. At equal rates it passes the samples through unchanged.
 */
export class StreamResampler {
  private readonly step: number;
  /** Unused input per channel, led by one sample before the next output's position. */
  private pending: Float32Array[];
  /** Position of the next output sample in `pending`. */
  private position = 1;

  constructor(
    readonly inRate: number,
    readonly outRate: number,
    readonly channels: number,
  ) {
    this.step = inRate / outRate;
    this.pending = Array.from({ length: channels }, () => new Float32Array(1));
  }

  push(input: readonly Float32Array[]): Float32Array[] {
    const frames = input[0]?.length ?? 0;
    const joined = this.pending.map((before, c) => {
      const all = new Float32Array(before.length + frames);
      all.set(before);
      all.set(input[c] ?? input[0] ?? new Float32Array(frames), before.length);
      return all;
    });
    const length = joined[0]!.length;
    // Outputs whose four neighbours are all present: floor(position) + 2 < length.
    const count = Math.max(0, Math.ceil((length - 2 - this.position) / this.step));
    const out = joined.map((x) => {
      const y = new Float32Array(count);
      let p = this.position;
      for (let k = 0; k < count; k++, p += this.step) {
        const i = Math.floor(p);
        const f = p - i;
        const x0 = x[i - 1]!;
        const x1 = x[i]!;
        const x2 = x[i + 1]!;
        const x3 = x[i + 2]!;
        y[k] = x1 + 0.5 * f * (x2 - x0 + f * (2 * x0 - 5 * x1 + 4 * x2 - x3 + f * (3 * (x1 - x2) + x3 - x0)));
      }
      return y;
    });
    const next = this.position + count * this.step;
    const keep = Math.floor(next) - 1;
    this.pending = joined.map((x) => x.slice(keep));
    this.position = next - keep;
    return out;
  }
}

/** Cuts planar samples into frames of `frameSize`, stamped at `rate` frames a second. */
export class AudioFramer {
  private frame: Float32Array<ArrayBuffer>;
  private filled = 0;
  private emitted = 0;
  private skipping = 0;

  constructor(
    readonly frameSize: number,
    readonly rate: number,
    readonly channels: number,
  ) {
    this.frame = new Float32Array(frameSize * channels);
  }

  /** Drops the next `frames` samples of every channel (a start before the recording's). */
  skip(frames: number): void {
    this.skipping += Math.max(0, Math.round(frames));
  }

  /** Adds `frames` of silence (a start after the recording's). */
  padSilence(frames: number): AudioFrameData[] {
    const n = Math.max(0, Math.round(frames));
    const zeros = new Float32Array(n);
    return this.push(Array.from({ length: this.channels }, () => zeros));
  }

  push(input: readonly Float32Array[]): AudioFrameData[] {
    const out: AudioFrameData[] = [];
    const length = input[0]?.length ?? 0;
    let i = Math.min(length, this.skipping);
    this.skipping -= i;
    while (i < length) {
      const n = Math.min(length - i, this.frameSize - this.filled);
      for (let c = 0; c < this.channels; c++) {
        const source = input[c] ?? input[0]!;
        this.frame.set(source.subarray(i, i + n), c * this.frameSize + this.filled);
      }
      this.filled += n;
      i += n;
      if (this.filled === this.frameSize) out.push(this.take());
    }
    return out;
  }

  /** The last, partly filled frame, completed with silence; none when nothing is left. */
  flush(): AudioFrameData | undefined {
    if (this.filled === 0) return undefined;
    for (let c = 0; c < this.channels; c++)
      this.frame.fill(0, c * this.frameSize + this.filled, (c + 1) * this.frameSize);
    return this.take();
  }

  private take(): AudioFrameData {
    const timestamp = Math.round((this.emitted * this.frameSize * 1e6) / this.rate);
    const data = this.frame;
    this.frame = new Float32Array(this.frameSize * this.channels);
    this.filled = 0;
    this.emitted++;
    return { timestamp, data };
  }
}
