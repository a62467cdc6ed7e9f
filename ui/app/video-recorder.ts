// Records what the stage composes and what the engine sounds into one video file held in
// memory. The stage draws each video frame into the active recording's canvas and hands it
// over with `pushVideoFrame`; the frame is encoded at once, or dropped when the encoder has
// fallen behind, since raw frames of 8 MB must not pile up. Everything a recording uses is
// its own, so a new one may start while the last one's save dialog is still open.
import { BufferTarget, EncodedAudioPacketSource, EncodedPacket, EncodedVideoPacketSource, Mp4OutputFormat, Output, WebMOutputFormat } from 'mediabunny';
import type { AudioFrameData } from './audio-frames';
import { RecordingAudio } from './recording-audio';
import {
  AUDIO_CHANNELS,
  AUDIO_RATE,
  VIDEO_SIZES,
  audioEncoderConfig,
  chosenVideoFormat,
  videoEncoderConfig,
  videoFrameRate,
  type RecordFormat,
  type VideoFormat,
} from './video-support';

/** The stage composes video frames in half the canvas size, at this scale. */
export const FRAME_SCALE = 2;
export const CLEAR_COLOUR = '#0d0b0a';
/** A key frame at least this often, so a player can seek in the file. */
export const KEY_FRAME_INTERVAL_US = 2_000_000;
/** Frames waiting in the encoder beyond which a new frame is dropped. */
export const MAX_QUEUED_FRAMES = 2;
/**
 * Encoded bytes at which a recording stops taking frames: the whole file is held in memory
 * and sent to the host in one request, which needs about three times its size at the end.
 */
export const RECORDING_BYTE_LIMIT = 512 * 1024 * 1024;

/** The active recording's drawing target. */
export interface VideoFrameTarget {
  readonly canvas: HTMLCanvasElement;
  readonly ctx: CanvasRenderingContext2D;
  readonly format: RecordFormat;
  /** The size in which a frame is composed: half the canvas size. */
  readonly width: number;
  readonly height: number;
  readonly scale: number;
}

/** A finished video: the file's bytes and media type. */
export interface Video {
  readonly bytes: Uint8Array;
  readonly type: string;
  /** The recording stopped taking frames at the memory limit, before it was stopped. */
  readonly cut: boolean;
}

export interface RecordingStats {
  /** Frames handed to the encoder. */
  framesEncoded: number;
  /** Frames dropped because the encoder had fallen behind. */
  framesDropped: number;
  /** The longest encoder queue seen when a frame came. */
  longestQueue: number;
  /** Encoded bytes so far. */
  bytes: number;
  /** Time spent making frames and handing them to the encoder, ms. */
  pushMs: number;
  /** Time stamps (µs) of the last video frame and of the end of the last audio frame. */
  lastVideoUs: number;
  lastAudioUs: number;
}

export interface VideoRecording {
  /** Ends the recording and yields the finished video. */
  stop(): Promise<Video>;
  /** Called once when the recording reaches the memory limit and stops taking frames. */
  onLimit: (() => void) | undefined;
  readonly stats: Readonly<RecordingStats>;
}

let active: VideoFrameTarget | undefined;
const recordings = new WeakMap<HTMLCanvasElement, Recording>();

/** The target the stage draws video frames into, while a recording runs. */
export function activeVideoFrame(): VideoFrameTarget | undefined {
  return active;
}

/** Takes the canvas's current picture as the recording's next frame. */
export function pushVideoFrame(canvas: HTMLCanvasElement): void {
  recordings.get(canvas)?.push();
}

export interface RecordingOptions {
  /** Encoded bytes at which the recording stops taking frames; RECORDING_BYTE_LIMIT by default. */
  readonly byteLimit?: number;
}

/**
 * Starts recording in `format`, with the sound of `sound` (the engine's output) when
 * given. The frame target becomes the active one, replacing any earlier one.
 */
export function startRecording(format: RecordFormat, sound: AudioNode | undefined, options: RecordingOptions = {}): VideoRecording {
  const chosen = chosenVideoFormat();
  if (!chosen) throw new Error('this web view cannot record video');
  return new Recording(format, chosen, sound, options.byteLimit ?? RECORDING_BYTE_LIMIT);
}

class Recording implements VideoRecording {
  onLimit: (() => void) | undefined = undefined;
  readonly stats: RecordingStats = {
    framesEncoded: 0,
    framesDropped: 0,
    longestQueue: 0,
    bytes: 0,
    pushMs: 0,
    lastVideoUs: 0,
    lastAudioUs: 0,
  };
  private readonly target: VideoFrameTarget;
  private readonly start = performance.now();
  private readonly output: Output;
  private readonly video: VideoEncoder;
  private readonly audio: AudioEncoder | undefined;
  private readonly sound: RecordingAudio | undefined;
  private muxing: Promise<void>;
  private takingFrames = true;
  private takingSound = true;
  private cut = false;
  private failure: { error: unknown } | undefined;
  private lastKey = -Infinity;
  private finished: Promise<Video> | undefined;

  constructor(
    format: RecordFormat,
    private readonly file: VideoFormat,
    source: AudioNode | undefined,
    private readonly byteLimit: number,
  ) {
    const { width, height } = VIDEO_SIZES[format];
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: file.fromPixels });
    if (!ctx) throw new Error('no 2D drawing context for the video canvas');
    ctx.fillStyle = CLEAR_COLOUR;
    ctx.fillRect(0, 0, width, height);
    this.target = { canvas, ctx, format, width: width / FRAME_SCALE, height: height / FRAME_SCALE, scale: FRAME_SCALE };

    this.output = new Output({
      format: file.container === 'mp4' ? new Mp4OutputFormat({ fastStart: 'in-memory' }) : new WebMOutputFormat(),
      target: new BufferTarget(),
    });
    const videoTrack = new EncodedVideoPacketSource(file.video.track);
    this.output.addVideoTrack(videoTrack, { frameRate: videoFrameRate });
    const audioTrack = source ? new EncodedAudioPacketSource(file.audio.track) : undefined;
    if (audioTrack) this.output.addAudioTrack(audioTrack);
    this.muxing = this.output.start();

    this.video = new VideoEncoder({
      output: (chunk, meta) => this.mux(chunk, () => videoTrack.add(EncodedPacket.fromEncodedChunk(chunk), meta)),
      error: (error) => this.fail(error),
    });
    this.video.configure(videoEncoderConfig(file, width, height));

    if (source && audioTrack) {
      const audio = new AudioEncoder({
        output: (chunk, meta) => this.mux(chunk, () => audioTrack.add(EncodedPacket.fromEncodedChunk(chunk), meta)),
        error: (error) => this.fail(error),
      });
      audio.configure(audioEncoderConfig(file));
      this.audio = audio;
      this.sound = new RecordingAudio({
        source,
        start: this.start,
        frameSize: file.audio.frameSize,
        frame: (frame) => this.encodeAudio(frame),
        fail: (error) => this.fail(error),
      });
    }

    recordings.set(canvas, this);
    active = this.target;
  }

  push(): void {
    if (!this.takingFrames) return;
    const queued = this.video.encodeQueueSize;
    this.stats.longestQueue = Math.max(this.stats.longestQueue, queued);
    if (queued >= MAX_QUEUED_FRAMES) {
      this.stats.framesDropped++;
      return;
    }
    const now = performance.now();
    // The first frame stands from the recording's start, so the picture begins with the
    // sound rather than after an empty stretch that players treat differently.
    const timestamp = this.stats.framesEncoded === 0 ? 0 : Math.max(Math.round((now - this.start) * 1000), this.stats.lastVideoUs + 1);
    const frame = this.frameAt(timestamp);
    const keyFrame = timestamp - this.lastKey >= KEY_FRAME_INTERVAL_US;
    if (keyFrame) this.lastKey = timestamp;
    try {
      this.video.encode(frame, { keyFrame });
      this.stats.framesEncoded++;
      this.stats.lastVideoUs = timestamp;
    } catch (error) {
      this.fail(error);
    } finally {
      frame.close();
      this.stats.pushMs += performance.now() - now;
    }
  }

  stop(): Promise<Video> {
    this.finished ??= this.finish().finally(() => this.release());
    return this.finished;
  }

  private frameAt(timestamp: number): VideoFrame {
    const { canvas, ctx } = this.target;
    if (!this.file.fromPixels) return new VideoFrame(canvas, { timestamp });
    const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    return new VideoFrame(pixels, { format: 'RGBA', codedWidth: canvas.width, codedHeight: canvas.height, timestamp });
  }

  private encodeAudio({ timestamp, data }: AudioFrameData): void {
    if (!this.takingSound || !this.audio) return;
    const numberOfFrames = data.length / AUDIO_CHANNELS;
    const audio = new AudioData({ format: 'f32-planar', sampleRate: AUDIO_RATE, numberOfFrames, numberOfChannels: AUDIO_CHANNELS, timestamp, data });
    try {
      this.audio.encode(audio);
      this.stats.lastAudioUs = timestamp + Math.round((numberOfFrames * 1e6) / AUDIO_RATE);
    } catch (error) {
      this.fail(error);
    } finally {
      audio.close();
    }
  }

  /** Adds an encoded chunk to the file, in the order the encoders hand them over. */
  private mux(chunk: EncodedVideoChunk | EncodedAudioChunk, add: () => Promise<void>): void {
    this.muxing = this.muxing.then(add);
    this.muxing.catch((error: unknown) => this.fail(error));
    this.stats.bytes += chunk.byteLength;
    if (this.stats.bytes >= this.byteLimit && this.takingFrames && !this.cut) {
      this.cut = true;
      this.stopTaking();
      this.onLimit?.();
    }
  }

  private fail(error: unknown): void {
    this.failure ??= { error };
    this.stopTaking();
  }

  /** No more frames or sound are taken; the stage stops composing for this recording. */
  private stopTaking(): void {
    this.takingFrames = false;
    this.takingSound = false;
    this.sound?.drop();
    if (active === this.target) active = undefined;
  }

  private async finish(): Promise<Video> {
    // Frames the stage composes from here on are no longer encoded; the sound still
    // arriving from the worklet is.
    this.takingFrames = false;
    if (this.takingSound) await this.sound?.stop(this.stats.lastVideoUs / 1e6);
    this.takingSound = false;
    this.throwFailure();
    await Promise.all([this.video.flush(), this.audio?.flush()]);
    await this.muxing;
    this.throwFailure();
    await this.output.finalize();
    const buffer = (this.output.target as BufferTarget).buffer;
    if (!buffer) throw new Error('the video file was not finished');
    return { bytes: new Uint8Array(buffer), type: this.file.type, cut: this.cut };
  }

  private throwFailure(): void {
    if (this.failure) throw this.failure.error;
  }

  private release(): void {
    this.stopTaking();
    recordings.delete(this.target.canvas);
    if (active === this.target) active = undefined;
    for (const encoder of [this.video, this.audio]) {
      if (encoder && encoder.state !== 'closed') encoder.close();
    }
    if (this.output.state !== 'finalized' && this.output.state !== 'canceled') void this.output.cancel();
  }
}
