// The sound of a recording: an audio worklet on the engine's output hands its samples to
// the page, where they are resampled, cut into encoder frames and encoded. Each sample is
// placed at the moment it is heard, the same moment at which the stage shows its position,
// so picture and sound stay together.
import { heardTimeEstimate } from '../../audio/heard-time';
import { AudioFramer, StreamResampler, type AudioFrameData } from './audio-frames';
import { ClockReadings } from './clock-readings';
import type { TapBlock } from './recording-tap.worklet';
import tapModule from './recording-tap.worklet.ts?worker&url';
import { AUDIO_CHANNELS, AUDIO_RATE } from './video-support';

/**
 * How long a stop waits for the sound up to the end of the picture: the output's clock falls
 * behind the wall clock while a busy machine holds it back, and a busy page receives what it
 * rendered late.
 */
const SOUND_WAIT_MS = 6000;
/**
 * How long a start waits for the tap to run before playing goes on without it; its load, and
 * then its start, each took 3 s on a busy machine, so only a tap that hangs reaches this.
 */
const READY_WAIT_MS = 15_000;
/** The sound a tap holds for the next recording to start with, in seconds of its clock. */
const HELD_SECONDS = 2;

const loadedModules = new WeakMap<BaseAudioContext, Promise<void>>();

function loadTapModule(context: BaseAudioContext): Promise<void> {
  let loading = loadedModules.get(context);
  if (!loading) {
    loading = context.audioWorklet.addModule(tapModule);
    loadedModules.set(context, loading);
  }
  return loading;
}

type Taker = (block: TapBlock) => void;

/**
 * The tap on one output, kept from its readying on: it hands each block to the recording
 * taking them, and holds the last seconds, so that a recording whose start keeps a busy page
 * for a while after playing started still has the first notes.
 */
class OutputTap {
  /** Settles with the first block: the tap runs, which a busy machine may take seconds to start. */
  readonly running: Promise<void>;
  private readonly held: TapBlock[] = [];
  private taker: Taker | undefined;

  constructor(node: AudioWorkletNode) {
    let runs = () => {};
    this.running = new Promise((done) => (runs = done));
    node.port.onmessage = ({ data }: MessageEvent<TapBlock>) => {
      runs();
      this.taker?.(data);
      this.hold(data);
    };
  }

  /** Hands `taker` the blocks held, then each one as it comes, until it is let go. */
  take(taker: Taker): void {
    this.taker = taker;
    for (const block of this.held) taker(block);
  }

  letGo(taker: Taker): void {
    if (this.taker === taker) this.taker = undefined;
  }

  private hold(block: TapBlock): void {
    const oldest = block.frame - HELD_SECONDS * block.sampleRate;
    while (this.held.length > 0 && this.held[0]!.frame < oldest) this.held.shift();
    this.held.push(block);
  }
}

const taps = new WeakMap<AudioNode, Promise<OutputTap>>();

function tapOn(output: AudioNode): Promise<OutputTap> {
  let tap = taps.get(output);
  if (!tap) {
    const context = output.context;
    tap = loadTapModule(context).then(() => {
      const node = new AudioWorkletNode(context, 'recording-tap', {
        numberOfInputs: 1,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        channelCount: AUDIO_CHANNELS,
        channelCountMode: 'explicit',
        channelInterpretation: 'speakers',
      });
      output.connect(node);
      // The graph renders only what reaches its output; the node itself writes silence.
      node.connect(context.destination);
      return new OutputTap(node);
    });
    taps.set(output, tap);
  }
  return tap;
}

/**
 * Puts the tap on the output ahead of a recording and waits until it runs, so that the
 * recording hears the first notes. A failed load is told by the recording that needs it;
 * a slow one is waited for a while at most.
 */
export function readyRecordingTap(output: AudioNode): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return Promise.race([
    tapOn(output).then(
      (tap) => tap.running,
      () => undefined,
    ),
    new Promise<void>((done) => (timer = setTimeout(done, READY_WAIT_MS))),
  ]).finally(() => clearTimeout(timer));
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

/** One recording's sound: what it takes of the output's tap, its resampler and framer. */
export class RecordingAudio {
  private tap: OutputTap | undefined;
  private readonly taker: Taker = (block) => this.receive(block);
  private resampler: StreamResampler | undefined;
  private readonly framer: AudioFramer;
  private readonly ready: Promise<void>;
  private taking = true;
  /** The recording's time minus the clock's, in seconds, once the readings have placed the sound. */
  private clockToRecording: number | undefined;
  /** Until the sound is placed: the readings of that difference, and the blocks received. */
  private readonly readings = new ClockReadings();
  private pending: TapBlock[] = [];
  /** The clock frame with which the next block follows on without a gap, and the clock's rate. */
  private nextFrame = 0;
  private clockRate = 0;
  /** A stop waiting for the sound up to a time on the recording's time line. */
  private awaited: { readonly until: number; readonly done: () => void } | undefined;

  constructor(private readonly options: RecordingAudioOptions) {
    this.framer = new AudioFramer(options.frameSize, AUDIO_RATE, AUDIO_CHANNELS);
    this.ready = tapOn(options.source).then((tap) => {
      if (!this.taking) return;
      this.tap = tap;
      tap.take(this.taker);
    });
    this.ready.catch(options.fail);
  }

  /**
   * Takes the sound up to the stop, or up to `until` (seconds on the recording's time line:
   * the end of the picture) if that is later, hands over the last frame and lets the tap go.
   * The picture is placed by the wall clock and the sound by the audio clock, which falls
   * behind it while a busy machine holds the output back: the sound runs on until its clock
   * has caught up, so it never ends before the picture.
   */
  async stop(until = 0): Promise<void> {
    await this.ready.catch(() => undefined);
    if (this.tap && this.taking) {
      const stoppedAt = (performance.now() - this.options.start) / 1000;
      // No time is left to read the clock further.
      if (this.pending.length > 0) this.place();
      await new Promise<void>((done) => {
        const timer = setTimeout(done, SOUND_WAIT_MS);
        this.awaited = {
          until: Math.max(until, stoppedAt),
          done: () => {
            clearTimeout(timer);
            done();
          },
        };
        this.checkAwaited();
      });
    }
    if (this.taking) {
      const rest = this.framer.flush();
      if (rest) this.options.frame(rest);
    }
    this.drop();
  }

  /** Stops taking samples at once, without a last frame. */
  drop(): void {
    this.taking = false;
    this.pending = [];
    this.tap?.letGo(this.taker);
    this.tap = undefined;
    const awaited = this.awaited;
    this.awaited = undefined;
    awaited?.done();
  }

  private receive(block: TapBlock): void {
    if (!this.taking || block.channels[0].length === 0) return;
    if (this.clockToRecording === undefined) {
      this.readClock();
      this.pending.push(block);
      // A stop that waits for the sound places it with the readings there are.
      if (this.readings.enough || this.awaited !== undefined) this.place();
    } else {
      this.add(block);
    }
    this.checkAwaited();
  }

  /**
   * Reads the clock against the recording's time, from the clock time heard now rather than
   * when the recording started, since a freshly resumed output's clock may stand still for a
   * while before it runs.
   */
  private readClock(): void {
    const now = performance.now();
    this.readings.take(now, () => (now - this.options.start) / 1000 - heardClock(this.options.source.context));
  }

  /** Places the sound by the median reading and takes the blocks received meanwhile. */
  private place(): void {
    this.clockToRecording = this.readings.median();
    const pending = this.pending;
    this.pending = [];
    for (const block of pending) this.add(block);
  }

  /** Ends a stop's wait once the sound reaches the time it waits for. */
  private checkAwaited(): void {
    const awaited = this.awaited;
    if (awaited === undefined || this.clockToRecording === undefined) return;
    if (this.nextFrame / this.clockRate + this.clockToRecording < awaited.until) return;
    this.awaited = undefined;
    awaited.done();
  }

  private add(block: TapBlock): void {
    if (this.resampler === undefined) {
      this.resampler = new StreamResampler(block.sampleRate, AUDIO_RATE, AUDIO_CHANNELS);
      this.clockRate = block.sampleRate;
      // The first sample's place on the recording's time line.
      const offset = (block.frame / block.sampleRate + (this.clockToRecording ?? 0)) * AUDIO_RATE;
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
