// The sound of a recording: an audio worklet on the engine's output hands its samples to
// the page, where they are resampled, cut into encoder frames and encoded. Each sample is
// placed at the moment it is heard, the same moment at which the stage shows its position,
// so picture and sound stay together.
import { heardTimeEstimate } from '../../audio/heard-time';
import { AudioFramer, StreamResampler, type AudioFrameData } from './audio-frames';
import type { TapBlock } from './recording-tap.worklet';
import tapModule from './recording-tap.worklet.ts?worker&url';
import { AUDIO_CHANNELS, AUDIO_RATE } from './video-support';

/** How long a stop waits for the worklet's last block, which a busy page may take a while to receive. */
const LAST_BLOCK_WAIT_MS = 3000;
/** How long a stop waits for the clock to reach the end of the picture (a stalled output). */
const CATCH_UP_WAIT_MS = 3000;
/**
 * How long a start waits for the tap's module before playing goes on without it; the load took
 * 3 s on a busy machine, so only a load that hangs reaches this.
 */
const READY_WAIT_MS = 15_000;

const loadedModules = new WeakMap<BaseAudioContext, Promise<void>>();

function loadTapModule(context: BaseAudioContext): Promise<void> {
  let loading = loadedModules.get(context);
  if (!loading) {
    loading = context.audioWorklet.addModule(tapModule);
    loadedModules.set(context, loading);
  }
  return loading;
}

/**
 * Loads the tap's module into the output's audio graph ahead of a recording, so that the tap
 * can start with the recording: loaded only then, it waits behind the recording's first frames,
 * and the sound until it starts would be silence in the file. A failed load is told by the
 * recording that needs it; a slow one is waited for a while at most.
 */
export function readyRecordingTap(output: AudioNode): Promise<void> {
  return Promise.race([
    loadTapModule(output.context).catch(() => undefined),
    new Promise<void>((done) => setTimeout(done, READY_WAIT_MS)),
  ]);
}

/** The clock time being heard now, as the engine works it out for its position. */
export function heardClock(context: BaseAudioContext): number {
  const output = context as Partial<AudioContext> & BaseAudioContext;
  return heardTimeEstimate(
    {
      now: context.currentTime,
      outputLatency: output.outputLatency,
      baseLatency: output.baseLatency,
      timestamp: output.getOutputTimestamp?.(),
      wallNow: performance.now(),
    },
    0,
  );
}

export interface RecordingAudioOptions {
  /** The engine's output. */
  readonly source: AudioNode;
  /** The wall time (performance.now) at which the recording starts: its time 0. */
  readonly start: number;
  readonly frameSize: number;
  /** Receives every finished frame, in order. */
  readonly frame: (frame: AudioFrameData) => void;
  readonly fail: (error: unknown) => void;
}

/** One recording's tap: its own worklet node, resampler and framer. */
export class RecordingAudio {
  private node: AudioWorkletNode | undefined;
  private resampler: StreamResampler | undefined;
  private readonly framer: AudioFramer;
  private readonly ready: Promise<void>;
  private lastBlock: (() => void) | undefined;
  private taking = true;
  /** The recording's time minus the clock's, in seconds, once the first block has placed the sound. */
  private clockToRecording: number | undefined;
  /** The clock frame with which the next block follows on without a gap. */
  private nextFrame = 0;

  constructor(private readonly options: RecordingAudioOptions) {
    this.framer = new AudioFramer(options.frameSize, AUDIO_RATE, AUDIO_CHANNELS);
    const context = options.source.context;
    this.ready = loadTapModule(context).then(() => {
      if (!this.taking) return;
      const node = new AudioWorkletNode(context, 'recording-tap', {
        numberOfInputs: 1,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        channelCount: AUDIO_CHANNELS,
        channelCountMode: 'explicit',
        channelInterpretation: 'speakers',
      });
      node.port.onmessage = (event: MessageEvent<TapBlock>) => this.receive(event.data);
      options.source.connect(node);
      // The graph renders only what reaches its output; the node itself writes silence.
      node.connect(context.destination);
      this.node = node;
    });
    this.ready.catch(options.fail);
  }

  /**
   * Takes the sound up to `until` (seconds on the recording's time line: the end of the
   * picture) and the worklet's last block, hands over the last frame and disconnects.
   * The picture is placed by the wall clock and the sound by the audio clock, which falls
   * behind it while a busy machine holds the output back: the sound runs on until its clock
   * has caught up, so it never ends before the picture.
   */
  async stop(until = 0): Promise<void> {
    await this.ready.catch(() => undefined);
    const node = this.node;
    if (node && this.taking) {
      const context = this.options.source.context;
      for (
        const deadline = performance.now() + CATCH_UP_WAIT_MS;
        this.clockToRecording !== undefined && performance.now() < deadline;
      ) {
        const behind = until - this.clockToRecording - context.currentTime;
        if (behind < 0) break;
        await new Promise((done) => setTimeout(done, Math.max(5, behind * 1000)));
      }
      const last = new Promise<void>((done) => {
        this.lastBlock = done;
        setTimeout(done, LAST_BLOCK_WAIT_MS);
      });
      node.port.postMessage('stop');
      await last;
    }
    if (this.taking) {
      const rest = this.framer.flush();
      if (rest) this.options.frame(rest);
    }
    this.drop();
  }

  /** Stops taking samples at once and disconnects, without a last frame. */
  drop(): void {
    this.taking = false;
    const node = this.node;
    this.node = undefined;
    if (!node) return;
    node.port.postMessage('stop');
    node.port.onmessage = null;
    this.options.source.disconnect(node);
    node.disconnect();
  }

  private receive(block: TapBlock): void {
    if (this.taking && block.channels[0].length > 0) this.add(block);
    if (block.last) this.lastBlock?.();
  }

  private add(block: TapBlock): void {
    if (this.resampler === undefined) {
      this.resampler = new StreamResampler(block.sampleRate, AUDIO_RATE, AUDIO_CHANNELS);
      // The first sample's place on the recording's time line: read from the clock now,
      // not when the recording started, since a freshly resumed output's clock may stand
      // still for a while before it runs.
      const heardAt = (performance.now() - this.options.start) / 1000;
      this.clockToRecording = heardAt - heardClock(this.options.source.context);
      const offset = (block.frame / block.sampleRate + this.clockToRecording) * AUDIO_RATE;
      if (offset >= 0) this.emit(this.framer.padSilence(offset));
      else this.framer.skip(-offset);
    } else if (block.frame > this.nextFrame) {
      // Frames the output's clock moved on by without rendering them (a suspended or starved
      // output) are silence in their place, so that what follows is still placed in time.
      this.emit(this.framer.padSilence(((block.frame - this.nextFrame) / block.sampleRate) * AUDIO_RATE));
    }
    this.nextFrame = block.frame + block.channels[0].length;
    this.emit(this.framer.push(this.resampler.push(block.channels)));
  }

  private emit(frames: AudioFrameData[]): void {
    for (const frame of frames) this.options.frame(frame);
  }
}
