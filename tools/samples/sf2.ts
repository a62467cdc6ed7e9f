// A small reader for SoundFont 2 banks: the RIFF tree, the preset data tables
// (pdta) and the 16-bit sample pool (sdta/smpl). Only what the sample tool
// needs; modulators and the 24-bit extension are ignored.

export interface PresetHeader {
  name: string;
  program: number;
  bank: number;
  bagIndex: number;
}

export interface InstrumentHeader {
  name: string;
  bagIndex: number;
}

export interface Bag {
  generatorIndex: number;
}

/** One generator; `amount` is the raw 16-bit word, read by `signedAmount` or `rangeAmount`. */
export interface Generator {
  operator: number;
  amount: number;
}

/** Sample header; positions are sample frames in the pool, loop points absolute. */
export interface SampleHeader {
  name: string;
  start: number;
  end: number;
  loopStart: number;
  loopEnd: number;
  sampleRate: number;
  originalPitch: number;
  pitchCorrection: number;
  link: number;
  type: number;
}

export interface SoundFont {
  presets: PresetHeader[];
  presetBags: Bag[];
  presetGenerators: Generator[];
  instruments: InstrumentHeader[];
  instrumentBags: Bag[];
  instrumentGenerators: Generator[];
  samples: SampleHeader[];
  /** Byte range of the smpl chunk within the file. */
  pool: { offset: number; size: number };
  bytes: Uint8Array;
}

export const Gen = {
  keyRange: 43,
  instrument: 41,
  sampleId: 53,
  overridingRootKey: 58,
} as const;

export const SampleType = { mono: 1, right: 2, left: 4 } as const;

export class SoundFontError extends Error {
  override name = 'SoundFontError';
}

interface Chunk {
  id: string;
  offset: number;
  size: number;
}

function fourCC(view: DataView, at: number): string {
  return String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2), view.getUint8(at + 3));
}

/** The chunks directly inside [start, end), each padded to an even size. */
function chunksIn(view: DataView, start: number, end: number): Chunk[] {
  const chunks: Chunk[] = [];
  let at = start;
  while (at + 8 <= end) {
    const id = fourCC(view, at);
    const size = view.getUint32(at + 4, true);
    if (at + 8 + size > end) throw new SoundFontError(`chunk ${id} at ${at} runs past its container`);
    chunks.push({ id, offset: at + 8, size });
    at += 8 + size + (size & 1);
  }
  return chunks;
}

function listOf(view: DataView, chunks: Chunk[], type: string): Chunk[] {
  const list = chunks.find((c) => c.id === 'LIST' && c.size >= 4 && fourCC(view, c.offset) === type);
  if (!list) throw new SoundFontError(`missing LIST ${type}`);
  return chunksIn(view, list.offset + 4, list.offset + list.size);
}

function required(chunks: Chunk[], id: string): Chunk {
  const chunk = chunks.find((c) => c.id === id);
  if (!chunk) throw new SoundFontError(`missing chunk ${id}`);
  return chunk;
}

function name20(view: DataView, at: number): string {
  let text = '';
  for (let i = 0; i < 20; i++) {
    const c = view.getUint8(at + i);
    if (c === 0) break;
    text += String.fromCharCode(c);
  }
  return text.trimEnd();
}

function records<T>(view: DataView, chunk: Chunk, size: number, read: (at: number) => T): T[] {
  if (chunk.size % size !== 0)
    throw new SoundFontError(`chunk ${chunk.id} is not a whole number of ${size}-byte records`);
  const out: T[] = [];
  for (let at = chunk.offset; at < chunk.offset + chunk.size; at += size) out.push(read(at));
  return out;
}

export function readSoundFont(bytes: Uint8Array): SoundFont {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.byteLength < 12 || fourCC(view, 0) !== 'RIFF' || fourCC(view, 8) !== 'sfbk') {
    throw new SoundFontError('not a SoundFont 2 file (RIFF sfbk)');
  }
  const riffEnd = Math.min(bytes.byteLength, 8 + view.getUint32(4, true));
  const top = chunksIn(view, 12, riffEnd);
  const pdta = listOf(view, top, 'pdta');
  const pool = required(listOf(view, top, 'sdta'), 'smpl');
  const bag = (at: number): Bag => ({ generatorIndex: view.getUint16(at, true) });
  const generator = (at: number): Generator => ({
    operator: view.getUint16(at, true),
    amount: view.getUint16(at + 2, true),
  });
  return {
    presets: records(view, required(pdta, 'phdr'), 38, (at) => ({
      name: name20(view, at),
      program: view.getUint16(at + 20, true),
      bank: view.getUint16(at + 22, true),
      bagIndex: view.getUint16(at + 24, true),
    })),
    presetBags: records(view, required(pdta, 'pbag'), 4, bag),
    presetGenerators: records(view, required(pdta, 'pgen'), 4, generator),
    instruments: records(view, required(pdta, 'inst'), 22, (at) => ({
      name: name20(view, at),
      bagIndex: view.getUint16(at + 20, true),
    })),
    instrumentBags: records(view, required(pdta, 'ibag'), 4, bag),
    instrumentGenerators: records(view, required(pdta, 'igen'), 4, generator),
    samples: records(view, required(pdta, 'shdr'), 46, (at) => ({
      name: name20(view, at),
      start: view.getUint32(at + 20, true),
      end: view.getUint32(at + 24, true),
      loopStart: view.getUint32(at + 28, true),
      loopEnd: view.getUint32(at + 32, true),
      sampleRate: view.getUint32(at + 36, true),
      originalPitch: view.getUint8(at + 40),
      pitchCorrection: view.getInt8(at + 41),
      link: view.getUint16(at + 42, true),
      type: view.getUint16(at + 44, true),
    })),
    pool: { offset: pool.offset, size: pool.size },
    bytes,
  };
}

export function signedAmount(amount: number): number {
  return amount >= 0x8000 ? amount - 0x10000 : amount;
}

/** A key or velocity range generator: low byte first. */
export function rangeAmount(amount: number): { low: number; high: number } {
  return { low: amount & 0xff, high: amount >> 8 };
}

/** The frames [start, end) of a sample as signed 16-bit values. */
export function samplePcm(font: SoundFont, header: SampleHeader): Int16Array {
  const { offset, size } = font.pool;
  if (header.end < header.start || header.end * 2 > size) {
    throw new SoundFontError(`sample ${header.name} lies outside the sample pool`);
  }
  const view = new DataView(font.bytes.buffer, font.bytes.byteOffset + offset);
  const out = new Int16Array(header.end - header.start);
  for (let i = 0; i < out.length; i++) out[i] = view.getInt16((header.start + i) * 2, true);
  return out;
}

/** A zone: its own generators layered over the list's global zone, if it has one. */
export interface Zone {
  generators: Map<number, number>;
}

/**
 * The zones of one preset or instrument. Bags run from `first` up to the next
 * header's bag index; a leading zone without the terminal generator (instrument
 * or sample) is the global zone and supplies defaults to the others.
 */
export function zonesOf(bags: Bag[], generators: Generator[], first: number, next: number, terminal: number): Zone[] {
  const raw: Map<number, number>[] = [];
  for (let b = first; b < next; b++) {
    const from = bags[b]?.generatorIndex;
    const to = bags[b + 1]?.generatorIndex;
    if (from === undefined || to === undefined) throw new SoundFontError(`bag ${b} has no generator range`);
    const gens = new Map<number, number>();
    for (let g = from; g < to; g++) {
      const gen = generators[g];
      if (!gen) throw new SoundFontError(`generator ${g} is missing`);
      gens.set(gen.operator, gen.amount);
    }
    raw.push(gens);
  }
  const global = raw[0] && !raw[0].has(terminal) ? raw.shift() : undefined;
  return raw.filter((g) => g.has(terminal)).map((own) => ({ generators: new Map([...(global ?? []), ...own]) }));
}
