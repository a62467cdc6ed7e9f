// Which video file this web view can really make, found once. Recording uses the web
// platform's encoders with a muxer of our own bundle: this web view's media recorder writes
// empty files. The formats, in order of preference, are those that keep up with 1080p at
// 30 frames a second in real time: MP4 (H.264 and AAC), then WebM with VP8 and Opus. VP9
// falls behind (about 16 frames a second at 1080p), so WebM is offered with VP8 only.

import type { RecordFormat } from '../../views/stage';
// Not through the folder's index, which would bring the whole stage into the start script.
import { videoFrameRate } from '../../views/stage/video-pacing';

export { videoFrameRate };
export type { RecordFormat };

/** Canvas sizes of the two record formats, in pixels. */
export const VIDEO_SIZES: Readonly<Record<RecordFormat, { readonly width: number; readonly height: number }>> = {
  landscape: { width: 1920, height: 1080 },
  portrait: { width: 1080, height: 1920 },
};

export const VIDEO_BIT_RATE = 8_000_000;
/** Audio is encoded at this rate, whatever the audio output's own. */
export const AUDIO_RATE = 48_000;
export const AUDIO_CHANNELS = 2;

/** One way of making a video file: container, codecs and how frames are taken. */
export interface VideoFormat {
  readonly container: 'mp4' | 'webm';
  /** The file's media type. */
  readonly type: string;
  /** Codec strings for the encoders and the names the muxer gives the tracks. */
  readonly video: { readonly codec: string; readonly track: 'avc' | 'vp8' };
  readonly audio: { readonly codec: string; readonly track: 'aac' | 'opus'; readonly frameSize: number };
  /**
   * Frames are made from the canvas's pixels rather than from the canvas itself: the VP8
   * encoder keeps real time only so (about 4 ms a frame for the read-back).
   */
  readonly fromPixels: boolean;
}

export const VIDEO_FORMATS: readonly VideoFormat[] = [
  {
    container: 'mp4',
    type: 'video/mp4;codecs=avc1,mp4a.40.2',
    // High profile, level 4.0: both 1920 × 1080 and 1080 × 1920 fit its frame size.
    video: { codec: 'avc1.640028', track: 'avc' },
    audio: { codec: 'mp4a.40.2', track: 'aac', frameSize: 1024 },
    fromPixels: false,
  },
  {
    container: 'webm',
    type: 'video/webm;codecs=vp8,opus',
    video: { codec: 'vp8', track: 'vp8' },
    audio: { codec: 'opus', track: 'opus', frameSize: 960 },
    fromPixels: true,
  },
];

export function videoEncoderConfig(format: VideoFormat, width: number, height: number): VideoEncoderConfig {
  return { codec: format.video.codec, width, height, bitrate: VIDEO_BIT_RATE, framerate: videoFrameRate };
}

export function audioEncoderConfig(format: VideoFormat): AudioEncoderConfig {
  return { codec: format.audio.codec, sampleRate: AUDIO_RATE, numberOfChannels: AUDIO_CHANNELS };
}

let found: Promise<VideoFormat | undefined> | undefined;
let chosen: VideoFormat | undefined;

/**
 * Finds, once, the first format whose encoders accept both record sizes. Call it after the
 * audio engine exists: the answer is kept, and `canRecordVideo` gives it from then on.
 */
export function findVideoSupport(): Promise<VideoFormat | undefined> {
  found ??= probe().then(
    (format) => (chosen = format),
    () => undefined,
  );
  return found;
}

/** Whether a recording can start: false until `findVideoSupport` has found a format. */
export function canRecordVideo(): boolean {
  return chosen !== undefined;
}

/** The format recordings use; none while none was found. */
export function chosenVideoFormat(): VideoFormat | undefined {
  return chosen;
}

function platformHasRecorderParts(): boolean {
  return (
    typeof VideoEncoder === 'function' &&
    typeof AudioEncoder === 'function' &&
    typeof VideoFrame === 'function' &&
    typeof AudioData === 'function' &&
    typeof AudioWorkletNode === 'function' &&
    typeof document !== 'undefined'
  );
}

/** The containers a test build may be told to keep to (the WebM path is proven so). */
function allowedContainers(): readonly string[] | undefined {
  if (!import.meta.env.VELMORA_TEST_BUILD) return undefined;
  const only = (globalThis as { velmoraTestVideoContainers?: unknown }).velmoraTestVideoContainers;
  return Array.isArray(only) ? only.map(String) : undefined;
}

async function probe(): Promise<VideoFormat | undefined> {
  if (!platformHasRecorderParts()) return undefined;
  // The first call into the video encoder kills this web process when its media stack has
  // not started yet. Asking whether a media type plays starts it, and so does the audio
  // encoder, so both come before any video encoder call.
  document.createElement('video').canPlayType('video/mp4');
  const allowed = allowedContainers();
  for (const format of VIDEO_FORMATS) {
    if (allowed && !allowed.includes(format.container)) continue;
    const audio = await AudioEncoder.isConfigSupported(audioEncoderConfig(format)).catch(() => undefined);
    if (!audio?.supported) continue;
    let video = true;
    for (const { width, height } of Object.values(VIDEO_SIZES)) {
      const answer = await VideoEncoder.isConfigSupported(videoEncoderConfig(format, width, height)).catch(
        () => undefined,
      );
      video &&= answer?.supported === true;
    }
    if (video) return format;
  }
  return undefined;
}
