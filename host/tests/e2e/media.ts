// What GStreamer's own tools find in a saved video file: the container, codecs, size and
// length as gst-discoverer-1.0 reports them, and the decoded sound and picture.
import { type SpawnSyncReturns, spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { basename, resolve } from 'node:path';

// A tool that never ends on a file would hold the whole run: the test's own limit cannot stop a
// synchronous call. A file that made a tool hang is kept among the test results to look at.
const TOOL_LIMIT_MS = 60_000;
const keptMedia = resolve(import.meta.dirname, '../../../build/test-results/media');

function runTool(tool: string, args: readonly string[], path: string): string {
  const run: SpawnSyncReturns<string> = spawnSync(tool, args, {
    encoding: 'utf8',
    timeout: TOOL_LIMIT_MS,
    killSignal: 'SIGKILL',
  });
  if (run.error !== undefined || run.signal !== null) {
    mkdirSync(keptMedia, { recursive: true });
    const kept = resolve(keptMedia, `${Date.now()}-${basename(path)}`);
    copyFileSync(path, kept);
    throw new Error(`${tool} did not end on ${path} within ${TOOL_LIMIT_MS} ms (kept as ${kept})`);
  }
  if (run.status !== 0) throw new Error(`${tool} ${path}: ${run.stdout}${run.stderr}`);
  return run.stdout;
}

export interface MediaInfo {
  readonly container: string;
  readonly duration: number;
  readonly video: { readonly codec: string; readonly width: number; readonly height: number } | undefined;
  readonly audio: { readonly codec: string; readonly rate: number; readonly channels: number } | undefined;
}

function seconds(text: string): number {
  const [h = '0', m = '0', s = '0'] = text.split(':');
  return Number(h) * 3600 + Number(m) * 60 + Number(s);
}

/** gst-discoverer-1.0's report on a file, as it prints it. */
export function discovererReport(path: string): string {
  return runTool('gst-discoverer-1.0', [path], path);
}

export function discover(path: string): MediaInfo {
  return readDiscovererReport(discovererReport(path));
}

/** The container, codecs, picture size and length in a report of gst-discoverer-1.0's. */
export function readDiscovererReport(text: string): MediaInfo {
  const field = (section: string, name: string): string | undefined => {
    const start = text.search(new RegExp(`^\\s*${section} #\\d+: `, 'm'));
    if (start < 0) return undefined;
    return new RegExp(`^\\s*${name}: (.*)$`, 'm').exec(text.slice(start))?.[1]?.trim();
  };
  const head = (section: string) => new RegExp(`^\\s*${section} #\\d+: (.*)$`, 'm').exec(text)?.[1]?.trim();
  const videoCodec = head('video');
  const audioCodec = head('audio');
  return {
    container: head('container') ?? '',
    duration: seconds(/Duration: (\S+)/.exec(text)?.[1] ?? '0'),
    video: videoCodec
      ? { codec: videoCodec, width: Number(field('video', 'Width')), height: Number(field('video', 'Height')) }
      : undefined,
    audio: audioCodec
      ? {
          codec: audioCodec,
          rate: Number(field('audio', 'Sample rate')),
          channels: parseInt(field('audio', 'Channels') ?? '0'),
        }
      : undefined,
  };
}

/**
 * Decodes the one stream that `branch` takes; the file's other stream goes to a sink of its
 * own. Left unlinked, that stream made the pipeline stall now and then on a busy machine (1
 * decode in 60 on two loaded cores), so every file decoded here holds sound and picture.
 */
function decode(path: string, branch: string[], out: string): Buffer {
  runTool(
    'gst-launch-1.0',
    [
      '-q',
      'filesrc',
      `location=${path}`,
      '!',
      'decodebin',
      'name=d',
      'd.',
      '!',
      'queue',
      '!',
      ...branch,
      '!',
      'filesink',
      `location=${out}`,
      'd.',
      '!',
      'queue',
      '!',
      'fakesink',
    ],
    path,
  );
  const bytes = readFileSync(out);
  rmSync(out);
  return bytes;
}

/** The sound, mixed to one channel at 48 kHz. */
export function decodeSound(path: string): Float32Array {
  const bytes = decode(
    path,
    ['audioconvert', '!', 'audioresample', '!', 'audio/x-raw,format=F32LE,channels=1,rate=48000'],
    `${path}.pcm`,
  );
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
}

/** Pixels cut off each side of a picture. */
export interface Crop {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

/** The mean brightness (0–255) of each picture, or of what `crop` leaves of it, resampled to 30 pictures a second. */
export function decodeBrightness(path: string, crop?: Crop): number[] {
  const side = 16;
  const cut =
    crop === undefined
      ? []
      : ['videocrop', `left=${crop.left}`, `top=${crop.top}`, `right=${crop.right}`, `bottom=${crop.bottom}`, '!'];
  const bytes = decode(
    path,
    [
      'videoconvert',
      '!',
      ...cut,
      'videoscale',
      '!',
      'videorate',
      '!',
      `video/x-raw,format=GRAY8,width=${side},height=${side},framerate=30/1`,
    ],
    `${path}.gray`,
  );
  const frames: number[] = [];
  for (let at = 0; at + side * side <= bytes.length; at += side * side) {
    let sum = 0;
    for (let i = at; i < at + side * side; i++) sum += bytes[i]!;
    frames.push(sum / (side * side));
  }
  return frames;
}

/** How many pictures the video decodes to, each once, as the file times them. */
export function decodedPictures(path: string): number {
  const side = 4;
  const bytes = decode(
    path,
    ['videoconvert', '!', 'videoscale', '!', `video/x-raw,format=GRAY8,width=${side},height=${side}`],
    `${path}.pictures`,
  );
  return bytes.length / (side * side);
}

/** Times (s) at which the sound's 5 ms peak rises above a tenth of its loudest. */
export function soundOnsets(samples: Float32Array, rate = 48_000): number[] {
  const window = Math.round(rate * 0.005);
  const peaks: number[] = [];
  for (let i = 0; i + window <= samples.length; i += window) {
    let peak = 0;
    for (let k = i; k < i + window; k++) peak = Math.max(peak, Math.abs(samples[k]!));
    peaks.push(peak);
  }
  const loudest = Math.max(0, ...peaks);
  return rises(peaks.map((p) => p > 0.1 * loudest)).map((i) => (i * window) / rate);
}

/** Times (s) at which the picture turns bright. */
export function brightOnsets(brightness: readonly number[], fps = 30): number[] {
  return rises(brightness.map((b) => b > 128)).map((i) => i / fps);
}

/**
 * Times (s) at which a picture that takes one of two brightness levels enters the rarer
 * one: a button lit for a short pulse, and otherwise marked as coming up.
 */
export function levelOnsets(brightness: readonly number[], fps = 30): number[] {
  const sorted = [...brightness].sort((a, b) => a - b);
  const middle =
    ((sorted[Math.floor(0.05 * sorted.length)] ?? 0) + (sorted[Math.floor(0.95 * sorted.length)] ?? 0)) / 2;
  const above = brightness.map((b) => b > middle);
  const rarer = above.filter(Boolean).length < above.length / 2;
  return rises(above.map((a) => a === rarer)).map((i) => i / fps);
}

function rises(on: readonly boolean[]): number[] {
  return on.flatMap((value, i) => (value && !(on[i - 1] ?? false) ? [i] : []));
}

/** Root mean square of the samples. */
export function rms(samples: Float32Array): number {
  let sum = 0;
  for (const s of samples) sum += s * s;
  return Math.sqrt(sum / Math.max(1, samples.length));
}

/** For each time of `a`, the signed distance to the nearest time of `b` (b − a). */
export function offsetsToNearest(a: readonly number[], b: readonly number[]): number[] {
  return a.map((t) => b.reduce((best, u) => (Math.abs(u - t) < Math.abs(best) ? u - t : best), Infinity));
}

export function median(values: readonly number[]): number {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}
