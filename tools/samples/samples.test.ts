import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { sampleZones } from '../../ui/audio/sampler';
import { soundLicenceText } from '../../ui/audio/sound-licence';
import { copyrightFile, flacPath, licencePath, program, readAccordion, roots, soundFontFile } from './accordion';
import { mixToMono, stereoRecordings } from './extract';
import { decodeFlac, streamInfo } from './flac';
import { soundLicenceMarkdown } from './licence';
import { Gen, readSoundFont } from './sf2';

// A minimal SoundFont: two presets over one instrument whose global zone gives
// the key range, and one stereo pair with an overriding root key.
function chunk(id: string, body: Uint8Array): Uint8Array {
  const out = new Uint8Array(8 + body.length + (body.length & 1));
  out.set(
    [...id].map((c) => c.charCodeAt(0)),
    0,
  );
  new DataView(out.buffer).setUint32(4, body.length, true);
  out.set(body, 8);
  return out;
}
const concat = (...parts: Uint8Array[]): Uint8Array => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((at, p) => (out.set(p, at), at + p.length), 0);
  return out;
};
const list = (type: string, ...chunks: Uint8Array[]): Uint8Array =>
  chunk('LIST', concat(new TextEncoder().encode(type), ...chunks));
/** Little-endian records: each field [bytes, value], a name as a 20-byte string. */
function table(rows: (string | [1 | 2 | 4, number])[][]): Uint8Array {
  const bytes: number[] = [];
  for (const row of rows) {
    for (const f of row) {
      if (typeof f === 'string') bytes.push(...[...f.padEnd(20, '\0')].map((c) => c.charCodeAt(0)));
      else for (let i = 0; i < f[0]; i++) bytes.push((f[1] >> (8 * i)) & 0xff);
    }
  }
  return Uint8Array.from(bytes);
}
const u16 = (v: number): [2, number] => [2, v];
const u32 = (v: number): [4, number] => [4, v];
const gen = (op: number, amount: number): [2, number][] => [u16(op), u16(amount)];
const range = (low: number, high: number): number => low | (high << 8);

function tinySoundFont(rightSampleType = 2): Uint8Array {
  const pcm = Int16Array.from([100, -200, 300, 32767, 101, -201, 301, 32767]);
  const header = (name: string, start: number, type: number): (string | [1 | 2 | 4, number])[] => [
    name,
    u32(start),
    u32(start + 4),
    u32(start + 1),
    u32(start + 3),
    u32(22050),
    [1, 60],
    [1, 0],
    u16(0),
    u16(type),
  ];
  return chunk(
    'RIFF',
    concat(
      new TextEncoder().encode('sfbk'),
      list('sdta', chunk('smpl', new Uint8Array(pcm.buffer))),
      list(
        'pdta',
        chunk(
          'phdr',
          table([
            ['Squeeze', u16(21), u16(0), u16(0), u32(0), u32(0), u32(0)],
            ['Other', u16(5), u16(0), u16(1), u32(0), u32(0), u32(0)],
            ['EOP', u16(0), u16(0), u16(2), u32(0), u32(0), u32(0)],
          ]),
        ),
        chunk(
          'pbag',
          table([
            [u16(0), u16(0)],
            [u16(2), u16(0)],
            [u16(3), u16(0)],
          ]),
        ),
        chunk(
          'pgen',
          table([gen(Gen.keyRange, range(50, 127)), gen(Gen.instrument, 0), gen(Gen.instrument, 0), gen(0, 0)]),
        ),
        chunk(
          'inst',
          table([
            ['Reeds', u16(0)],
            ['EOI', u16(3)],
          ]),
        ),
        chunk(
          'ibag',
          table([
            [u16(0), u16(0)],
            [u16(1), u16(0)],
            [u16(3), u16(0)],
            [u16(5), u16(0)],
          ]),
        ),
        chunk(
          'igen',
          table([
            gen(Gen.keyRange, range(40, 70)),
            gen(Gen.overridingRootKey, 66),
            gen(Gen.sampleId, 0),
            gen(Gen.overridingRootKey, 66),
            gen(Gen.sampleId, 1),
            gen(0, 0),
          ]),
        ),
        chunk('shdr', table([header('Reed L', 0, 4), header('Reed R', 4, rightSampleType), header('EOS', 0, 0)])),
      ),
    ),
  );
}

describe('SoundFont reading', () => {
  it('mixes a stereo pair with the preset and global zones applied', () => {
    const [recording, ...rest] = stereoRecordings(readSoundFont(tinySoundFont()), 0, 21);
    expect(rest).toEqual([]);
    expect(recording).toMatchObject({
      root: 66,
      low: 50,
      high: 70,
      tune: 0,
      sampleRate: 22050,
      loopStart: 1,
      loopEnd: 3,
    });
    expect([...(recording?.pcm ?? [])]).toEqual([100, -201, 300, 32767]);
  });

  it.each([
    ['not a sound font', () => readSoundFont(new Uint8Array(64)), /RIFF sfbk/],
    [
      'a missing preset',
      () => stereoRecordings(readSoundFont(tinySoundFont()), 0, 22),
      /no preset at bank 0, program 22/,
    ],
    [
      'a pair without a right half',
      () => stereoRecordings(readSoundFont(tinySoundFont(1)), 0, 21),
      /keys 50-70 do not hold one stereo pair/,
    ],
    ['a chunk past the end', () => readSoundFont(tinySoundFont().subarray(0, 200)), /runs past its container/],
  ])('rejects %s', (_, read, message) => {
    expect(read).toThrow(message);
  });

  it.each([
    [
      [1000, -1000],
      [3000, 1000],
      [2000, 0],
    ],
    [
      [32767, -32768],
      [32767, -32768],
      [32767, -32768],
    ],
    [
      [1, -1],
      [0, 0],
      [0, -1],
    ],
  ])('mixes %j and %j to %j, rounding down', (left, right, mono) => {
    expect([...mixToMono(Int16Array.from(left), Int16Array.from(right))]).toEqual(mono);
  });
});

const font = soundFontFile();
const copyright = copyrightFile();

describe.skipIf(!font || !copyright)('shipped recordings and licence', () => {
  const accordion = font ? readAccordion(font) : undefined;

  it('decode to the samples the tool extracts from the sound font', () => {
    for (const recording of accordion?.recordings ?? []) {
      const bytes = readFileSync(flacPath(recording.root));
      expect(streamInfo(bytes)).toEqual({
        sampleRate: 22050,
        channels: 1,
        bitsPerSample: 16,
        totalSamples: recording.pcm.length,
      });
      const decoded = decodeFlac(bytes);
      expect(decoded.length).toBe(recording.pcm.length);
      expect(Buffer.from(decoded.buffer).equals(Buffer.from(recording.pcm.buffer))).toBe(true);
    }
    expect(accordion?.recordings.map((r) => r.root)).toEqual(roots);
  });

  it('match the sampler zone table', () => {
    const fromFont = accordion?.recordings.map((r) => ({
      root: r.root,
      low: r.low,
      high: r.high,
      tune: r.tune,
      loopStart: Number((r.loopStart / r.sampleRate).toFixed(5)),
      loopEnd: Number((r.loopEnd / r.sampleRate).toFixed(5)),
    }));
    expect(sampleZones.map(({ url: _, ...zone }) => zone)).toEqual(fromFont);
    expect(sampleZones.map((z) => z.url)).toEqual(roots.map((r) => `/assets/accordion-${r}.flac`));
  });

  it('ship the licence document the tool writes, built into the interface', () => {
    const markdown = soundLicenceMarkdown(readFileSync(copyright ?? '', 'utf8'), {
      preset: accordion?.preset ?? '',
      program,
      roots,
    });
    expect(readFileSync(licencePath, 'utf8')).toBe(markdown);
    expect(soundLicenceText).toBe(markdown);
  });
});

describe('licence document', () => {
  const source = `Upstream Author:

    A. Maker <maker@example.org>

Copyright:

    Copyright © 2001 A. Maker

Contributors (quoting from README):

"Made with the people below who helped along the way:

B. One
C. Two"

License:

 From README:
  "Released under the MIT license."

 Permission is hereby granted, free of charge.

The Debian packaging is licensed under the GPL.
`;
  const markdown = soundLicenceMarkdown(source, { preset: 'Squeeze', program: 21, roots: [60, 66] });

  it('carries the credits and the licence terms', () => {
    for (const line of [
      'Author: A. Maker <maker@example.org>',
      'Copyright © 2001 A. Maker',
      '> Made with the people below who helped along the way:',
      '> - B. One',
      '> - C. Two',
      'Released under the MIT license.',
      'Permission is hereby granted, free of charge.',
      '(accordion-60.flac, accordion-66.flac)',
    ])
      expect(markdown.split('\n')).toContain(line);
  });

  it('leaves out the packaging notes', () => {
    expect(markdown).not.toContain('GPL');
  });

  it('names a missing field', () => {
    expect(() => soundLicenceMarkdown('Copyright:\n  x\n', { preset: '', program: 21, roots })).toThrow(
      /"Upstream Author"/,
    );
  });
});
