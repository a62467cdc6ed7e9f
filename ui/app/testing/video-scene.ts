// Page-side helpers for recording checks in the program's own web view: the real engine
// plays short pulses while a stand-in for the stage draws each video frame, paced as the
// stage paces them, bright while a pulse sounds and dark between pulses, with a bar that
// moves every frame. Picture and sound of the saved file can then be compared.
import { PlaybackEngine } from '../../audio/engine';
import type { Press } from '../../model/plan';
import { takesVideoFrame } from '../../views/video-pacing';
import type { HostVideoFile } from '../video-file';
import { activeVideoFrame, pushVideoFrame } from '../video-frames';
import { startRecording, type Video, type RecordingStats } from '../video-recorder';
import { canRecordVideo, chosenVideoFormat, findVideoSupport, type RecordFormat } from '../video-support';
import { saveVideo } from '../video-save';

export interface SceneOptions {
  readonly seconds: number;
  readonly format: RecordFormat;
  /** Each pulse's length, s. */
  readonly length?: number;
}

export interface SceneResult {
  readonly container: string | undefined;
  readonly type: string;
  readonly size: number;
  readonly cut: boolean;
  readonly stats: RecordingStats;
  /** Wall time from the start of playing to the stop, ms. */
  readonly playedMs: number;
  /** Wall time from the stop to the finished video, ms. */
  readonly stopMs: number;
  /** Display frames seen while recording. */
  readonly displayFrames: number;
  /**
   * Where the engine's position (s) stood at a time of the recording (s): of the readings taken
   * with every video frame, the median one, since a busy machine moves the audio clock on in
   * uneven steps and any one reading may fall between them.
   */
  readonly reading: { readonly time: number; readonly position: number };
  /** Piece times (s) at which the pulses start. */
  readonly pulses: number[];
}

let engine: PlaybackEngine | undefined;
let lastVideo: Video<HostVideoFile> | undefined;

/**
 * Pulses from 0.5 s on, `length` long, with gaps that repeat only every 1.6 s, so that sound
 * shifted against the picture cannot line up with other pulses.
 */
export function pulses(seconds: number, length: number): Press[] {
  const gaps = [0.4, 0.7, 0.5];
  const presses: Press[] = [];
  for (let i = 0, t = 0.5; t + length < seconds; t += gaps[i % gaps.length]!, i++) {
    presses.push({ id: `p${i}`, hand: 'R', button: 'R-k69', finger: null, fingerHidden: false, pitches: [69 + (i % 5)], start: t, end: t + length });
  }
  return presses;
}

/** Records `seconds` of pulses; the video stays in the page for `saveLastVideo`. */
export async function recordScene(options: SceneOptions): Promise<SceneResult> {
  const length = options.length ?? 0.15;
  engine ??= new PlaybackEngine();
  await engine.ready;
  await engine.wake();
  await findVideoSupport();
  if (!canRecordVideo()) throw new Error('no video format is supported here');
  const presses = pulses(options.seconds + 1, length);
  engine.load(presses, [], options.seconds + 1);
  const playing = engine;
  await playing.play();
  // The recording's time 0 is taken first thing as it starts.
  const started = performance.now();
  const recording = startRecording(options.format, playing.outputTap);
  const readings: Array<{ time: number; position: number }> = [];
  let displayFrames = 0;
  let lastFrameAt: number | undefined;
  let running = true;
  const frame = (now: number) => {
    if (!running) return;
    requestAnimationFrame(frame);
    displayFrames++;
    const target = activeVideoFrame();
    if (!target || !takesVideoFrame(now, target.start, lastFrameAt)) return;
    lastFrameAt = now;
    const position = playing.position;
    readings.push({ time: (performance.now() - started) / 1000, position });
    const sounding = presses.some((p) => position >= p.start && position < p.end);
    const { ctx, width, height, scale } = target;
    ctx.setTransform(scale, 0, 0, scale, 0, 0);
    ctx.fillStyle = sounding ? '#f0f0f0' : '#101010';
    ctx.fillRect(0, 0, width, height);
    ctx.fillStyle = '#c04020';
    ctx.fillRect(((position * 200) % width) - 20, height * 0.8, 40, height * 0.2);
    pushVideoFrame(target.canvas, now);
  };
  requestAnimationFrame(frame);
  await new Promise((done) => setTimeout(done, options.seconds * 1000));
  playing.pause();
  running = false;
  const stopping = performance.now();
  const video = await recording.stop();
  const stopMs = performance.now() - stopping;
  lastVideo = video;
  // Readings from the first pulse on, once the position surely runs.
  const settled = readings.filter((r) => r.position >= 0.5).sort((a, b) => a.time - a.position - (b.time - b.position));
  const reading = settled[Math.floor(settled.length / 2)] ?? { time: 0, position: 0 };
  return {
    container: chosenVideoFormat()?.container,
    type: video.type,
    size: video.size,
    cut: video.cut,
    stats: { ...recording.stats },
    playedMs: stopping - started,
    stopMs,
    displayFrames,
    reading,
    pulses: presses.map((p) => p.start),
  };
}

/** Saves the last recorded video as the player does: the path, or none when cancelled. */
export async function saveLastVideo(): Promise<string | null> {
  if (!lastVideo) throw new Error('nothing was recorded');
  return (await saveVideo(lastVideo)) ?? null;
}

/** The host's id of the last recording's file. */
export async function lastRecordingId(): Promise<string> {
  if (!lastVideo) throw new Error('nothing was recorded');
  return lastVideo.file.id;
}
