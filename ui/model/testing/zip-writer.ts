// Test support: writes ZIP archives byte by byte, including the forms that ordinary
// writers never produce (ZIP64 records, odd methods, names without the UTF-8 flag,
// lying sizes), so the reader can be tried on each of them.
import { deflateSync } from 'fflate';

export interface FixtureEntry {
  /** Text is written as UTF-8; bytes are written as they are. */
  name: string | Uint8Array;
  data: Uint8Array;
  /** 0 stored (default), 8 DEFLATE, anything else is written as stored bytes under that number. */
  method?: number;
  /** General-purpose flags; bit 11 (UTF-8 names) is set for text names unless given. */
  flags?: number;
  /** Declared unpacked size in place of the true one. */
  declaredSize?: number;
}

export interface FixtureOptions {
  comment?: Uint8Array;
  /** Write ZIP64 end records and size fields. */
  zip64?: boolean;
}

const encoder = new TextEncoder();

class ByteWriter {
  private readonly parts: Uint8Array[] = [];
  private size = 0;
  get length(): number {
    return this.size;
  }
  u16(v: number): this {
    return this.raw(Uint8Array.of(v & 0xff, (v >>> 8) & 0xff));
  }
  u32(v: number): this {
    return this.u16(v & 0xffff).u16(Math.floor(v / 0x10000) & 0xffff);
  }
  u64(v: number): this {
    return this.u32(v % 0x100000000).u32(Math.floor(v / 0x100000000));
  }
  raw(data: Uint8Array): this {
    this.parts.push(data);
    this.size += data.length;
    return this;
  }
  result(): Uint8Array {
    const out = new Uint8Array(this.size);
    let at = 0;
    for (const part of this.parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }
}

export function writeZip(entries: readonly FixtureEntry[], options: FixtureOptions = {}): Uint8Array {
  const out = new ByteWriter();
  const central = new ByteWriter();
  const zip64 = options.zip64 === true;
  for (const e of entries) {
    const method = e.method ?? 0;
    const name = typeof e.name === 'string' ? encoder.encode(e.name) : e.name;
    const flags = e.flags ?? (typeof e.name === 'string' ? 0x0800 : 0);
    const packed = method === 8 ? deflateSync(e.data) : e.data;
    const size = e.declaredSize ?? e.data.length;
    const offset = out.length;
    const localExtra = zip64
      ? new ByteWriter().u16(1).u16(16).u64(size).u64(packed.length).result()
      : new Uint8Array(0);
    out
      .u32(0x04034b50)
      .u16(zip64 ? 45 : 20)
      .u16(flags)
      .u16(method)
      .u16(0)
      .u16(0)
      .u32(0);
    out.u32(zip64 ? 0xffffffff : packed.length).u32(zip64 ? 0xffffffff : size);
    out.u16(name.length).u16(localExtra.length).raw(name).raw(localExtra).raw(packed);

    const centralExtra = zip64
      ? new ByteWriter().u16(1).u16(24).u64(size).u64(packed.length).u64(offset).result()
      : new Uint8Array(0);
    central
      .u32(0x02014b50)
      .u16(zip64 ? 45 : 20)
      .u16(zip64 ? 45 : 20)
      .u16(flags)
      .u16(method)
      .u16(0)
      .u16(0)
      .u32(0);
    central.u32(zip64 ? 0xffffffff : packed.length).u32(zip64 ? 0xffffffff : size);
    central.u16(name.length).u16(centralExtra.length).u16(0).u16(0).u16(0).u32(0);
    central
      .u32(zip64 ? 0xffffffff : offset)
      .raw(name)
      .raw(centralExtra);
  }
  const directory = central.result();
  const directoryOffset = out.length;
  out.raw(directory);
  if (zip64) {
    const end64 = out.length;
    out.u32(0x06064b50).u64(44).u16(45).u16(45).u32(0).u32(0);
    out.u64(entries.length).u64(entries.length).u64(directory.length).u64(directoryOffset);
    out.u32(0x07064b50).u32(0).u64(end64).u32(1);
  }
  const comment = options.comment ?? new Uint8Array(0);
  out.u32(0x06054b50).u16(0).u16(0);
  out.u16(zip64 ? 0xffff : entries.length).u16(zip64 ? 0xffff : entries.length);
  out.u32(zip64 ? 0xffffffff : directory.length).u32(zip64 ? 0xffffffff : directoryOffset);
  out.u16(comment.length).raw(comment);
  return out.result();
}
