// FLAC encoding and decoding of 16-bit mono PCM through the `flac` command.
// The options are fixed so the same samples always give the same file.

import { spawnSync } from 'node:child_process';

const rawPcm = ['--force-raw-format', '--endian=little', '--sign=signed'];

function run(args: string[], input: Uint8Array, what: string): Buffer {
  const result = spawnSync('flac', args, { input, maxBuffer: 1 << 28 });
  if (result.error) throw new Error(`${what}: cannot run flac (${result.error.message})`);
  if (result.status !== 0)
    throw new Error(`${what}: flac exited with ${result.status}: ${result.stderr.toString().trim()}`);
  return result.stdout;
}

function littleEndian(pcm: Int16Array): Uint8Array {
  const bytes = new Uint8Array(pcm.length * 2);
  const view = new DataView(bytes.buffer);
  pcm.forEach((v, i) => view.setInt16(i * 2, v, true));
  return bytes;
}

/** Writes `pcm` to `path` as mono 16-bit FLAC at the strongest setting, without padding or seek table. */
export function encodeFlac(pcm: Int16Array, sampleRate: number, path: string): void {
  const input = littleEndian(pcm);
  run(
    [
      '--silent',
      '--force',
      '--best',
      '--no-padding',
      '--no-seektable',
      ...rawPcm,
      '--channels=1',
      '--bps=16',
      `--sample-rate=${sampleRate}`,
      `--input-size=${input.length}`,
      '-o',
      path,
      '-',
    ],
    input,
    `encoding ${path}`,
  );
}

/** The samples of a 16-bit FLAC file, channels interleaved. */
export function decodeFlac(bytes: Uint8Array): Int16Array {
  const raw = run(['--silent', '--decode', '--stdout', ...rawPcm, '-'], bytes, 'decoding');
  const view = new DataView(raw.buffer, raw.byteOffset, raw.byteLength);
  const out = new Int16Array(raw.byteLength >> 1);
  for (let i = 0; i < out.length; i++) out[i] = view.getInt16(i * 2, true);
  return out;
}

export interface StreamInfo {
  sampleRate: number;
  channels: number;
  bitsPerSample: number;
  totalSamples: number;
}

/** The STREAMINFO block that opens every FLAC file. */
export function streamInfo(bytes: Uint8Array): StreamInfo {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const magic = String.fromCharCode(...bytes.subarray(0, 4));
  if (magic !== 'fLaC' || bytes.byteLength < 42 || (view.getUint8(4) & 0x7f) !== 0) {
    throw new Error('not a FLAC stream with STREAMINFO first');
  }
  // STREAMINFO bytes 10..17: 20 bits rate, 3 bits channels-1, 5 bits bps-1, 36 bits total samples.
  const at = 8 + 10;
  const hi = view.getUint32(at);
  const lo = view.getUint32(at + 4);
  return {
    sampleRate: hi >>> 12,
    channels: ((hi >>> 9) & 0x7) + 1,
    bitsPerSample: ((hi >>> 4) & 0x1f) + 1,
    totalSamples: (hi & 0xf) * 2 ** 32 + lo,
  };
}
