import { strToU8, zipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { maxUnpackedBytes } from './archive-size';
import { ZipError, unzip } from './zip';
import { writeZip } from './testing/zip-writer';

const text = (s: string): Uint8Array => strToU8(s);
const decoded = (files: Map<string, Uint8Array>): Record<string, string> =>
  Object.fromEntries([...files].map(([name, data]) => [name, new TextDecoder().decode(data)]));

describe('unzip', () => {
  it('reads stored and DEFLATE entries written by an ordinary writer', () => {
    const long = 'tick '.repeat(5000);
    const archive = zipSync({
      'a.json': text('{"a":1}'),
      'dir/b.txt': [text(long), { level: 9 }],
      'c.bin': [text('x'), { level: 0 }],
    });
    expect(decoded(unzip(archive))).toEqual({ 'a.json': '{"a":1}', 'dir/b.txt': long, 'c.bin': 'x' });
  });

  it('unpacks an archive with no entries to an empty table', () => {
    expect(unzip(writeZip([])).size).toBe(0);
  });

  it('finds the end record across an archive comment, even one that holds an end signature', () => {
    const fake = new Uint8Array([0x50, 0x4b, 0x05, 0x06, ...new Array<number>(18).fill(0)]);
    const comment = new Uint8Array(65535);
    comment.set(fake, 100);
    comment.set(fake, comment.length - 40);
    const archive = writeZip([{ name: 'a.json', data: text('[1]'), method: 8 }], { comment });
    expect(decoded(unzip(archive))).toEqual({ 'a.json': '[1]' });
  });

  it('takes the end record only where its comment reaches the end of the bytes', () => {
    const archive = writeZip([{ name: 'a', data: text('1') }], { comment: new Uint8Array(65535) });
    const padded = new Uint8Array(archive.length + 1);
    padded.set(archive);
    expect(() => unzip(padded)).toThrow(ZipError);
  });

  it('honours ZIP64 end records and size fields', () => {
    const archive = writeZip(
      [
        { name: 'manifest.json', data: text('{"format":"velp"}'), method: 8 },
        { name: 'b', data: text('stored') },
      ],
      { zip64: true },
    );
    expect(decoded(unzip(archive))).toEqual({ 'manifest.json': '{"format":"velp"}', b: 'stored' });
  });

  it('decodes names as UTF-8 only when flag bit 11 is set, else one character per byte', () => {
    const utf8 = new Uint8Array([0xc3, 0xbc, 0x2e, 0x6a]); // "ü.j" in UTF-8
    const archive = writeZip([
      { name: utf8, data: text('1'), flags: 0x0800 },
      { name: utf8, data: text('2'), flags: 0 },
      { name: new Uint8Array([0x81, 0xe9]), data: text('3'), flags: 0 },
    ]);
    expect(decoded(unzip(archive))).toEqual({ 'ü.j': '1', '\u00c3\u00bc.j': '2', '\u0081\u00e9': '3' });
  });

  it('lets the later of two entries with the same name win', () => {
    const archive = writeZip([
      { name: 'score.json', data: text('first'), method: 8 },
      { name: 'score.json', data: text('second') },
    ]);
    expect(decoded(unzip(archive))).toEqual({ 'score.json': 'second' });
  });

  const good = { name: 'manifest.json', data: text('{"format":"velp"}'), method: 8 };
  it.each([
    [
      'an unsupported method, even on an entry nobody reads',
      [good, { name: 'extra.bin', data: text('x'), method: 12 }],
    ],
    ['an encrypted entry', [good, { name: 'x', data: text('x'), flags: 0x0801 }]],
    ['DEFLATE data that unpacks to more than declared', [{ ...good, declaredSize: 3 }]],
    ['DEFLATE data that unpacks to less than declared', [{ ...good, declaredSize: 40 }]],
    ['a declared size no DEFLATE data can reach', [{ ...good, declaredSize: 0xfffffff0 }]],
    ['stored sizes that differ', [{ name: 'x', data: text('abc'), declaredSize: 4 }]],
    [
      'a damaged entry shadowed by a later good one',
      [{ ...good, data: text('x'.repeat(100)), declaredSize: 500 }, good],
    ],
  ])('fails on %s', (_name, entries) => {
    expect(() => unzip(writeZip(entries))).toThrow(ZipError);
  });

  it('refuses an archive whose entries together declare more than the allowed size, before inflating', () => {
    const entry = (name: string) => ({
      name,
      data: text('{}'),
      method: 8,
      declaredSize: Math.floor(maxUnpackedBytes / 2) + 1,
    });
    expect(() => unzip(writeZip([entry('a'), entry('b')]))).toThrow(/allowed size/);
  });

  it('stops DEFLATE data that unpacks far beyond its declared size without unpacking it all', () => {
    const bomb = { name: 'a', data: new Uint8Array(2 * 1024 * 1024), method: 8, declaredSize: 100 };
    expect(() => unzip(writeZip([bomb]))).toThrow(/differs from the declared size/);
  });

  it('fails on damaged DEFLATE data', () => {
    const archive = writeZip([{ name: 'a', data: text('hello hello hello hello'), method: 8 }]);
    // Byte 0 of the data holds the block header; 0x07 asks for the reserved block type 3.
    const dataAt = 30 + 1;
    const damaged = archive.slice();
    damaged[dataAt] = 0x07;
    expect(() => unzip(damaged)).toThrow(ZipError);
  });

  it('fails on bytes that are no archive, on truncation and on offsets beyond the data', () => {
    const archive = writeZip([good, { name: 'b', data: text('b'.repeat(200)), method: 8 }]);
    expect(() => unzip(new Uint8Array(0))).toThrow(ZipError);
    expect(() => unzip(text('just some text that is long enough to be scanned'))).toThrow(ZipError);
    for (const cut of [1, 10, 30, archive.length - 23, archive.length - 1]) {
      expect(() => unzip(archive.subarray(0, cut))).toThrow(ZipError);
    }
    const moved = archive.slice();
    const view = new DataView(moved.buffer);
    const end = moved.length - 22;
    view.setUint32(end + 16, moved.length); // central directory offset past the end
    expect(() => unzip(moved)).toThrow(ZipError);
  });

  it('fails when a ZIP64 size is beyond what a number holds exactly', () => {
    const archive = writeZip([{ name: 'a', data: text('x') }], { zip64: true });
    const view = new DataView(archive.buffer);
    // The ZIP64 end record's entry count lies 32 bytes into it, and it sits 56 + 20 + 22 bytes from the end.
    view.setBigUint64(archive.length - 22 - 20 - 56 + 32, 1n << 60n, true);
    expect(() => unzip(archive)).toThrow(ZipError);
  });
});
