// Records what the stage composes and what the engine sounds into one video file, written
// as it is made. The stage draws each video frame into the active recording's canvas and
// hands it over (see video-frames.ts); the frame is encoded at once, or dropped when the
// encoder has fallen behind, since raw frames of 8 MB must not pile up. The muxer's output
// goes straight to the recording's file, so the page holds no more of the video than the
// blocks on their way there. Everything a recording uses is its own, so a new one may start
// while the last one's save dialog is still open.
import {
  EncodedAudioPacketSource,
  EncodedPacket,
  EncodedVideoPacketSource,
  Mp4OutputFormat,
  Output,
  StreamTarget,
  WebMOutputFormat,
  type StreamTargetChunk,
} from 'mediabunny';
import { VIDEO_FILL_LIMIT, videoSlot, videoStepTime, type VideoFrameTarget } from '../../views/stage';
import type { AudioFrameData } from './audio-frames';
import { RecordingAudio } from './recording-audio';
import { type EncoderLease, leaseVideoEncoder } from './video-encoders';
import { attachVideoFrames, deactivateVideoFrames, detachVideoFrames } from './video-frames';
import { HostVideoFile, type VideoFile } from './video-file';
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

export { readyRecordingTap } from './recording-audio';

/** The stage composes video frames in half the canvas size, at this scale. */
export const FRAME_SCALE = 2;
export const CLEAR_COLOUR = '#0d0b0a';
/** A key frame at least this often, so a player can seek in the file. */
export const KEY_FRAME_INTERVAL_US = 2_000_000;
/**
 * Frames waiting in the encoder beyond which a new frame is dropped: two, and the frames of
 * passed-over steps that come at once with a display frame's own.
 */
export const MAX_QUEUED_FRAMES = 2 + VIDEO_FILL_LIMIT;
/** Blocks of the file on their way to it before the muxer waits. */
const WRITES_AHEAD = 4;

/** A finished video: its file, the file's length and its media type. */
export interface Video<F extends VideoFile = VideoFile> {
  readonly file: F;
  readonly size: number;
  readonly type: string;
  /** The file could not be written further, and the recording ended there before it was stopped. */
  readonly cut: boolean;
}

export interface RecordingStats {
  /** Frames handed to the encoder. */
  framesEncoded: number;
  /** Frames that could not be taken: the encoder had fallen behind, or no display frame came in their step. */
  framesDropped: number;
  /** Of those, the steps of the frame grid in which no display frame came. */
  framesMissed: number;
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

export interface VideoRecording<F extends VideoFile = VideoFile> {
  /** Ends the recording and yields the finished video. */
  stop(): Promise<Video<F>>;
  /** Ends the recording at once and lets its file go: nothing of it is kept. */
  discard(): Promise<void>;
  /** Called once when the file can be written no further and the recording stops taking frames. */
  onLimit: (() => void) | undefined;
  /**
   * Called once when the recording fails while it runs (its file cannot be made or written, an
   * encoder fails): it takes nothing more, and nothing of it can be saved.
   */
  onFail: ((error: unknown) => void) | undefined;
  readonly stats: Readonly<RecordingStats>;
}

/**
 * Starts recording in `format`, with the sound of `sound` (the engine's output) when given,
 * into a new file of the host's. The frame target becomes the active one, replacing any
 * earlier one.
 */
export function startRecording(format: RecordFormat, sound: AudioNode | undefined): VideoRecording<HostVideoFile>;
/** The same, into `file`. */
export function startRecording<F extends VideoFile>(
  format: RecordFormat,
  sound: AudioNode | undefined,
  file: F,
): VideoRecording<F>;
export function startRecording(
  format: RecordFormat,
  sound: AudioNode | undefined,
  file: VideoFile = new HostVideoFile(),
): VideoRecording {
  const chosen = chosenVideoFormat();
  if (!chosen) throw new Error('this web view cannot record video');
  return new Recording(format, chosen, sound, file);
}

class Recording<F extends VideoFile> implements VideoRecording<F> {
  onLimit: (() => void) | undefined = undefined;
  onFail: ((error: unknown) => void) | undefined = undefined;
  readonly stats: RecordingStats = {
    framesEncoded: 0,
    framesDropped: 0,
    framesMissed: 0,
    longestQueue: 0,
    bytes: 0,
    pushMs: 0,
    lastVideoUs: 0,
    lastAudioUs: 0,
  };
  private readonly target: VideoFrameTarget;
  private readonly start = performance.now();
  private readonly output: Output;
  private readonly videoLease: EncoderLease;
  private readonly video: VideoEncoder;
  private readonly audio: AudioEncoder | undefined;
  private readonly sound: RecordingAudio | undefined;
  private muxing: Promise<void>;
  private takingFrames = true;
  private takingSound = true;
  private failure: { error: unknown } | undefined;
  /** Why the file could be written no further; nothing is written after it. */
  private fileFailure: { error: unknown } | undefined;
  private size = 0;
  private lastKey = -Infinity;
  /** The grid step of the last frame taken. */
  private lastSlot: number | undefined;
  private finished: Promise<Video<F>> | undefined;

  constructor(
    format: RecordFormat,
    private readonly kind: VideoFormat,
    source: AudioNode | undefined,
    private readonly file: F,
  ) {
    const { width, height } = VIDEO_SIZES[format];
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: kind.fromPixels });
    if (!ctx) throw new Error('no 2D drawing context for the video canvas');
    ctx.fillStyle = CLEAR_COLOUR;
    ctx.fillRect(0, 0, width, height);
    this.target = {
      canvas,
      ctx,
      format,
      width: width / FRAME_SCALE,
      height: height / FRAME_SCALE,
      scale: FRAME_SCALE,
      start: this.start,
      room: () => (this.takingFrames ? Math.max(0, MAX_QUEUED_FRAMES - this.video.encodeQueueSize) : 0),
    };

    const writable = new WritableStream<StreamTargetChunk>(
      { write: (chunk) => this.write(chunk) },
      new CountQueuingStrategy({ highWaterMark: WRITES_AHEAD }),
    );
    this.output = new Output({
      // In fragments, each indexed as it is written, so a file cut short where the disk
      // filled up still plays to its last whole fragment; the index of fragments at the end
      // gives players the exact length of a finished one.
      format: kind.container === 'mp4' ? new Mp4OutputFormat({ fastStart: 'fragmented' }) : new WebMOutputFormat(),
      target: new StreamTarget(writable),
    });
    const videoTrack = new EncodedVideoPacketSource(kind.video.track);
    this.output.addVideoTrack(videoTrack, { frameRate: videoFrameRate });
    const audioTrack = source ? new EncodedAudioPacketSource(kind.audio.track) : undefined;
    if (audioTrack) this.output.addAudioTrack(audioTrack);
    this.muxing = this.output.start();

    this.videoLease = leaseVideoEncoder(videoEncoderConfig(kind, width, height), {
      output: (chunk, meta) => this.mux(chunk, () => videoTrack.add(EncodedPacket.fromEncodedChunk(chunk), meta)),
      error: (error) => this.fail(error),
    });
    this.video = this.videoLease.encoder;

    if (source && audioTrack) {
      const audio = new AudioEncoder({
        output: (chunk, meta) => this.mux(chunk, () => audioTrack.add(EncodedPacket.fromEncodedChunk(chunk), meta)),
        error: (error) => this.fail(error),
      });
      audio.configure(audioEncoderConfig(kind));
      this.audio = audio;
      this.sound = new RecordingAudio({
        source,
        start: this.start,
        frameSize: kind.audio.frameSize,
        frame: (frame) => this.encodeAudio(frame),
        fail: (error) => this.fail(error),
      });
    }

    attachVideoFrames(this.target, this);
  }

  push(at: number): void {
    if (!this.takingFrames) return;
    const slot = videoSlot(at, this.start);
    this.countMissed(slot);
    const queued = this.video.encodeQueueSize;
    this.stats.longestQueue = Math.max(this.stats.longestQueue, queued);
    if (queued >= MAX_QUEUED_FRAMES) {
      this.stats.framesDropped++;
      return;
    }
    this.encodeFrame(slot);
  }

  /** Encodes the canvas's picture as the frame of grid step `slot`. */
  private encodeFrame(slot: number): void {
    const now = performance.now();
    // Each frame stands at its grid step's start, on the sound's time line; the stage composes
    // the first step's frame first, so the file's first frame is at 0.
    const onGrid = Math.round(videoStepTime(slot, 0) * 1000);
    const timestamp = this.stats.framesEncoded === 0 ? onGrid : Math.max(onGrid, this.stats.lastVideoUs + 1);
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

  /**
   * Ends the picture at the stop, which falls in grid step `slot`: the steps since the last
   * frame are missed, and the last picture stands once more in the stop's own step. A busy
   * page composes its frames late, for steps ever further behind the clock, or none at all,
   * and the file's picture would otherwise end that far before its sound. One frame beyond the
   * encoder's queue piles nothing up: the flush that follows waits for them all anyway.
   */
  private endPicture(slot: number): void {
    const stands = this.stats.framesEncoded > 0 && slot > (this.lastSlot ?? -1);
    this.countMissed(slot);
    if (stands) this.encodeFrame(slot);
  }

  stop(): Promise<Video<F>> {
    this.finished ??= this.finish().finally(() => this.release());
    return this.finished;
  }

  discard(): Promise<void> {
    this.release();
    return this.file.remove();
  }

  /** Counts the grid steps passed without a frame since the last one taken, up to `slot`. */
  private countMissed(slot: number): void {
    const missed = Math.max(0, slot - (this.lastSlot ?? -1) - 1);
    this.stats.framesMissed += missed;
    this.stats.framesDropped += missed;
    this.lastSlot = Math.max(slot, this.lastSlot ?? slot);
  }

  /** Writes one block of the file, unless writing it has failed before. */
  private async write({ data, position }: StreamTargetChunk): Promise<void> {
    if (this.fileFailure) return;
    try {
      await this.file.write(position, data);
      this.size = Math.max(this.size, position + data.byteLength);
    } catch (error) {
      this.fileFailure = { error };
      // No file to write into at all is the recording's failure.
      if (this.size === 0) {
        this.fail(error);
        return;
      }
      // A full disk: the recording ends here and what was written is kept.
      this.stopTaking();
      this.onLimit?.();
    }
  }

  private frameAt(timestamp: number): VideoFrame {
    const { canvas, ctx } = this.target;
    if (!this.kind.fromPixels) return new VideoFrame(canvas, { timestamp });
    const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    return new VideoFrame(pixels, { format: 'RGBA', codedWidth: canvas.width, codedHeight: canvas.height, timestamp });
  }

  private encodeAudio({ timestamp, data }: AudioFrameData): void {
    if (!this.takingSound || !this.audio) return;
    const numberOfFrames = data.length / AUDIO_CHANNELS;
    const audio = new AudioData({
      format: 'f32-planar',
      sampleRate: AUDIO_RATE,
      numberOfFrames,
      numberOfChannels: AUDIO_CHANNELS,
      timestamp,
      data,
    });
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
  }

  private fail(error: unknown): void {
    if (this.failure) return;
    this.failure = { error };
    this.stopTaking();
    // A failure while stopping is told by the stop itself.
    if (this.finished === undefined) this.onFail?.(error);
  }

  /** No more frames or sound are taken; the stage stops composing for this recording. */
  private stopTaking(): void {
    this.takingFrames = false;
    this.takingSound = false;
    this.sound?.drop();
    deactivateVideoFrames(this.target);
  }

  private async finish(): Promise<Video<F>> {
    // Frames the stage composes from here on are no longer encoded; the sound still
    // arriving from the worklet is.
    if (this.takingFrames) this.endPicture(videoSlot(performance.now(), this.start));
    this.takingFrames = false;
    if (this.takingSound) await this.sound?.stop(this.stats.lastVideoUs / 1e6);
    this.takingSound = false;
    this.throwFailure();
    await Promise.all([this.video.flush(), this.audio?.flush()]);
    // Every frame is out: the encoder may serve the next recording.
    this.videoLease.release();
    await this.muxing;
    this.throwFailure();
    await this.output.finalize();
    return { file: this.file, size: this.size, type: this.kind.type, cut: this.fileFailure !== undefined };
  }

  private throwFailure(): void {
    if (this.failure) throw this.failure.error;
  }

  private release(): void {
    this.stopTaking();
    detachVideoFrames(this.target);
    this.videoLease.close();
    if (this.audio && this.audio.state !== 'closed') this.audio.close();
    if (this.output.state !== 'finalized' && this.output.state !== 'canceled') void this.output.cancel();
  }
}
