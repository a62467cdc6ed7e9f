// Unpacks a ZIP archive held in memory into a table from entry name to bytes.
// Only the container is read here; DEFLATE data goes to fflate. Every size and
// offset the archive declares is checked against the bytes actually present
// before anything is allocated, so a damaged or hostile archive fails quickly.
import { inflateSync } from 'fflate';

import { maxUnpackedBytes } from './archive-size';

/** The archive is damaged, truncated, or uses something this reader cannot unpack. */
export class ZipError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ZipError';
  }
}

// DEFLATE cannot expand data by more than about 1032 to 1; a declared size beyond
// that is a lie, refused before any data is inflated.
const maxDeflateRatio = 1032;

const SIG_LOCAL = 0x04034b50;
const SIG_CENTRAL = 0x02014b50;
const SIG_END = 0x06054b50;
const SIG_END64 = 0x06064b50;
const SIG_END64_LOCATOR = 0x07064b50;

const END_SIZE = 22;
const END64_LOCATOR_SIZE = 20;
const END64_SIZE = 56;
const CENTRAL_SIZE = 46;
const LOCAL_SIZE = 30;
const MAX_COMMENT = 0xffff;

const FLAG_ENCRYPTED = 0x0001;
const FLAG_UTF8 = 0x0800;
const METHOD_STORED = 0;
const METHOD_DEFLATE = 8;

const utf8Names = new TextDecoder('utf-8');

interface Directory {
  count: number;
  offset: number;
  size: number;
}

interface CentralEntry {
  name: string;
  flags: number;
  method: number;
  compressedSize: number;
  size: number;
  localOffset: number;
}

/**
 * All entries of the archive by name. The later of two entries with the same name
 * wins, but every entry is unpacked, so one that cannot be read fails the archive.
 */
export function unzip(data: Uint8Array): Map<string, Uint8Array> {
  const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
  const end = findEnd(view);
  const dir = readDirectory(view, end);
  const entries = readCentral(view, dir);

  let unpacked = 0;
  for (const e of entries) {
    unpacked += e.size;
    if (unpacked > maxUnpackedBytes) throw new ZipError('archive unpacks to more than the allowed size');
  }
  const files = new Map<string, Uint8Array>();
  for (const e of entries) files.set(e.name, unpackEntry(data, view, e));
  return files;
}

/** Offset of the end-of-central-directory record, sought backwards across a comment. */
function findEnd(view: DataView): number {
  const last = view.byteLength - END_SIZE;
  const first = Math.max(0, last - MAX_COMMENT);
  for (let at = last; at >= first; at--) {
    if (view.getUint32(at, true) !== SIG_END) continue;
    // The comment length must reach exactly to the end; a signature inside a comment does not.
    if (at + END_SIZE + view.getUint16(at + 20, true) === view.byteLength) return at;
  }
  throw new ZipError('no end-of-central-directory record');
}

function readDirectory(view: DataView, end: number): Directory {
  const locator = end - END64_LOCATOR_SIZE;
  if (locator >= 0 && view.getUint32(locator, true) === SIG_END64_LOCATOR) {
    const at = readUint64(view, locator + 8);
    if (at + END64_SIZE > locator) throw new ZipError('ZIP64 end record out of range');
    if (view.getUint32(at, true) !== SIG_END64) throw new ZipError('ZIP64 end record missing');
    return checkDirectory(view, {
      count: readUint64(view, at + 32),
      size: readUint64(view, at + 40),
      offset: readUint64(view, at + 48),
    });
  }
  return checkDirectory(view, {
    count: view.getUint16(end + 10, true),
    size: view.getUint32(end + 12, true),
    offset: view.getUint32(end + 16, true),
  });
}

function checkDirectory(view: DataView, dir: Directory): Directory {
  if (dir.offset + dir.size > view.byteLength) throw new ZipError('central directory out of range');
  if (dir.count * CENTRAL_SIZE > dir.size) throw new ZipError('central directory too small for its entries');
  return dir;
}

function readCentral(view: DataView, dir: Directory): CentralEntry[] {
  const entries: CentralEntry[] = [];
  const limit = dir.offset + dir.size;
  let at = dir.offset;
  for (let i = 0; i < dir.count; i++) {
    if (at + CENTRAL_SIZE > limit || view.getUint32(at, true) !== SIG_CENTRAL) {
      throw new ZipError('damaged central directory');
    }
    const flags = view.getUint16(at + 8, true);
    const method = view.getUint16(at + 10, true);
    let compressedSize = view.getUint32(at + 20, true);
    let size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    let localOffset = view.getUint32(at + 42, true);
    const nameAt = at + CENTRAL_SIZE;
    const extraAt = nameAt + nameLength;
    const next = extraAt + extraLength + commentLength;
    if (next > limit) throw new ZipError('damaged central directory');

    const name = decodeName(new Uint8Array(view.buffer, view.byteOffset + nameAt, nameLength), flags);
    // ZIP64: each field saturated in the fixed header is carried, in this order, in extra field 1.
    if (size === 0xffffffff || compressedSize === 0xffffffff || localOffset === 0xffffffff) {
      const extra = findExtra(view, extraAt, extraAt + extraLength, 0x0001);
      let field = extra.at;
      const take = (): number => {
        if (field + 8 > extra.end) throw new ZipError('ZIP64 extra field too short');
        const value = readUint64(view, field);
        field += 8;
        return value;
      };
      if (size === 0xffffffff) size = take();
      if (compressedSize === 0xffffffff) compressedSize = take();
      if (localOffset === 0xffffffff) localOffset = take();
    }
    entries.push({ name, flags, method, compressedSize, size, localOffset });
    at = next;
  }
  return entries;
}

function decodeName(bytes: Uint8Array, flags: number): string {
  if (flags & FLAG_UTF8) return utf8Names.decode(bytes);
  // Without the UTF-8 flag a name is taken one character per byte.
  let name = '';
  for (const b of bytes) name += String.fromCharCode(b);
  return name;
}

function findExtra(view: DataView, from: number, to: number, id: number): { at: number; end: number } {
  let at = from;
  while (at + 4 <= to) {
    const fieldId = view.getUint16(at, true);
    const length = view.getUint16(at + 2, true);
    const end = at + 4 + length;
    if (end > to) break;
    if (fieldId === id) return { at: at + 4, end };
    at = end;
  }
  throw new ZipError('ZIP64 extra field missing');
}

function unpackEntry(data: Uint8Array, view: DataView, e: CentralEntry): Uint8Array {
  if (e.flags & FLAG_ENCRYPTED) throw new ZipError(`${e.name}: encrypted entry`);
  if (e.method !== METHOD_STORED && e.method !== METHOD_DEFLATE) {
    throw new ZipError(`${e.name}: unsupported compression method ${e.method}`);
  }
  const local = e.localOffset;
  if (local + LOCAL_SIZE > data.length || view.getUint32(local, true) !== SIG_LOCAL) {
    throw new ZipError(`${e.name}: local header missing`);
  }
  // The local header's own name and extra lengths decide where the data starts.
  const start = local + LOCAL_SIZE + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
  if (start + e.compressedSize > data.length) throw new ZipError(`${e.name}: data out of range`);
  const packed = data.subarray(start, start + e.compressedSize);

  if (e.method === METHOD_STORED) {
    if (e.size !== e.compressedSize) throw new ZipError(`${e.name}: stored sizes differ`);
    return packed;
  }
  if (e.size > e.compressedSize * maxDeflateRatio + 64) throw new ZipError(`${e.name}: impossible size`);
  return inflateBounded(packed, e.size, e.name);
}

function inflateBounded(packed: Uint8Array, size: number, name: string): Uint8Array {
  // One spare byte shows data that runs on past the declared size; the inflater
  // stops at the end of the block that fills the buffer.
  let result: Uint8Array;
  try {
    result = inflateSync(packed, { out: new Uint8Array(size + 1) });
  } catch (err) {
    throw new ZipError(`${name}: damaged DEFLATE data (${(err as Error).message})`);
  }
  if (result.length !== size) throw new ZipError(`${name}: unpacked size differs from the declared size`);
  return result;
}

/** A little-endian 64-bit size or offset; anything beyond exact double range is damage. */
function readUint64(view: DataView, at: number): number {
  const value = view.getBigUint64(at, true);
  if (value > BigInt(Number.MAX_SAFE_INTEGER)) throw new ZipError('64-bit value out of range');
  return Number(value);
}
