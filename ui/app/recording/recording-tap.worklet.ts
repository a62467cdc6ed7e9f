// Runs on the audio rendering thread: copies what reaches its input, two channels, into
// blocks that it posts to the page with the clock frame of their first sample, from the
// moment it is made on. It asks nothing of the page: messages to a worklet reach it late on
// a busy machine, and the page picks the blocks a recording needs by their frames.
// It must be a module of the program's own origin: the page's policy refuses a worklet
// made from a blob address.

declare const currentFrame: number;
declare const sampleRate: number;
declare function registerProcessor(name: string, processor: unknown): void;
declare class AudioWorkletProcessor {
  readonly port: MessagePort;
}

/** What the page receives: planar samples at the audio output's rate. */
export interface TapBlock {
  readonly frame: number;
  readonly sampleRate: number;
  readonly channels: [Float32Array, Float32Array];
}

/** Frames per posted block: about 46 ms at 44.1 kHz, so the page wakes some 20 times a second. */
const BLOCK_FRAMES = 2048;

class RecordingTap extends AudioWorkletProcessor {
  private readonly block: [Float32Array, Float32Array] = [
    new Float32Array(BLOCK_FRAMES),
    new Float32Array(BLOCK_FRAMES),
  ];
  private filled = 0;
  private first = 0;

  process(inputs: Float32Array[][]): boolean {
    const input = inputs[0] ?? [];
    // An input with nothing connected, or nothing playing, may come with no channels: silence.
    const left = input[0];
    const right = input[1] ?? left;
    const frames = left?.length ?? 128;
    // A block holds only frames that follow on without a gap in the clock.
    if (this.filled > 0 && this.first + this.filled !== currentFrame) this.flush();
    for (let i = 0; i < frames;) {
      if (this.filled === 0) this.first = currentFrame + i;
      const n = Math.min(frames - i, BLOCK_FRAMES - this.filled);
      if (left && right) {
        this.block[0].set(left.subarray(i, i + n), this.filled);
        this.block[1].set(right.subarray(i, i + n), this.filled);
      } else {
        this.block[0].fill(0, this.filled, this.filled + n);
        this.block[1].fill(0, this.filled, this.filled + n);
      }
      this.filled += n;
      i += n;
      if (this.filled === BLOCK_FRAMES) this.flush();
    }
    return true;
  }

  private flush(): void {
    const channels: [Float32Array, Float32Array] = [
      this.block[0].slice(0, this.filled),
      this.block[1].slice(0, this.filled),
    ];
    const message: TapBlock = { frame: this.first, sampleRate, channels };
    this.port.postMessage(message, [channels[0].buffer, channels[1].buffer]);
    this.filled = 0;
  }
}

registerProcessor('recording-tap', RecordingTap);
