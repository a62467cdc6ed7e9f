import { describe, expect, it } from 'vitest';
import { demos } from './index';
import { builtInInstruments, isBuiltInId } from '../ui/model/builtins';
import { compactJson, decodeUtf8, parseJson } from '../ui/model/json';
import { pieceVersions } from '../ui/model/piece';
import type { Piece } from '../ui/model/documents';
import { readPiece } from '../ui/model/reader';
import { validatePiece } from '../ui/model/validate';
import { unzip } from '../ui/model/zip';
import { pieceArchive } from '../ui/model/testing/archive';
import { demoDocuments } from './arrange';
import type { DemoSource } from './source';

const built = new Map(demos.map((d) => [d.name, pieceArchive(demoDocuments(d))]));

function archiveOf(name: string): Uint8Array {
  const bytes = built.get(name);
  if (bytes === undefined) throw new Error(`no demo ${name}`);
  return bytes;
}

function demoNamed(name: string): DemoSource {
  const source = demos.find((d) => d.name === name);
  if (source === undefined) throw new Error(`no demo ${name}`);
  return source;
}

function versionsOf(name: string): Piece[] {
  return pieceVersions(readPiece(archiveOf(name)).doc);
}

/** The container as its central directory lists it, read independently of the player's reader. */
function container(bytes: Uint8Array): { commentLength: number; entries: { name: string; method: number }[] } {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = bytes.length - 22;
  expect(view.getUint32(end, true)).toBe(0x06054b50);
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const entries: { name: string; method: number }[] = [];
  for (let i = 0; i < count; i++) {
    expect(view.getUint32(at, true)).toBe(0x02014b50);
    const method = view.getUint16(at + 10, true);
    const nameLength = view.getUint16(at + 28, true);
    const extra = view.getUint16(at + 30, true);
    const comment = view.getUint16(at + 32, true);
    entries.push({ name: new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength)), method });
    at += 46 + nameLength + extra + comment;
  }
  return { commentLength: view.getUint16(end + 20, true), entries };
}

describe('demo archives', () => {
  it('are the three demos of the menu', () => {
    expect(demos.map((d) => d.name)).toEqual(['button-accordion-demo', 'piano-accordion-demo', 'ode-to-joy']);
  });

  it.each(demos.map((d) => d.name))('%s loads without warnings and every version validates clean', (name) => {
    const result = readPiece(archiveOf(name));
    expect(result.warnings).toEqual([]);
    for (const version of pieceVersions(result.doc)) expect(validatePiece(version)).toEqual([]);
  });

  it('give the expected versions', () => {
    const ids = (name: string): string[] => versionsOf(name).map((v) => v.instrument.id);
    expect(ids('button-accordion-demo')).toEqual(['button-accordion-b']);
    expect(ids('piano-accordion-demo')).toEqual(['piano-accordion']);
    expect(ids('ode-to-joy')).toEqual(['button-accordion-b', 'button-accordion-c', 'piano-accordion']);
  });

  it.each(demos.map((d) => d.name))('%s holds DEFLATE entries in document order with no comment', (name) => {
    const { commentLength, entries } = container(archiveOf(name));
    const expected = ['manifest.json', 'instrument.json', 'score.json'];
    if (name === 'ode-to-joy') expected.push('variants.json');
    expect(commentLength).toBe(0);
    expect(entries.map((e) => e.name)).toEqual(expected);
    expect(entries.every((e) => e.method === 8)).toBe(true);
  });

  it.each(demos.map((d) => d.name))('%s stores its instruments byte for byte as the built-ins', (name) => {
    const entries = unzip(archiveOf(name));
    const text = (entry: string): string => decodeUtf8(entries.get(entry) ?? new Uint8Array());
    const main = demoNamed(name).instrument;
    expect(text('instrument.json')).toBe(compactJson(builtInInstruments[main]()));

    if (!entries.has('variants.json')) return;
    // Rewritten with freshly built instruments, the document must come out unchanged.
    const stored = text('variants.json');
    const variants = parseJson(stored) as { instrument: { id: string }; score: unknown }[];
    expect(variants.map((v) => v.instrument.id)).toEqual(['button-accordion-c', 'piano-accordion']);
    const rebuilt = variants.map((v) => ({
      instrument: isBuiltInId(v.instrument.id) ? builtInInstruments[v.instrument.id]() : null,
      score: v.score,
    }));
    expect(stored).toBe(compactJson(rebuilt));
  });

  it('keep the instrument of every variant equal to its built-in after reading', () => {
    for (const version of versionsOf('ode-to-joy')) {
      const id = version.instrument.id;
      expect(isBuiltInId(id) && compactJson(version.instrument) === compactJson(builtInInstruments[id]())).toBe(true);
    }
  });

  it('put a finger of the hand on every press', () => {
    for (const source of demos) {
      for (const version of versionsOf(source.name)) {
        for (const event of version.score.events) {
          const hand = event.hand === 'R' ? version.instrument.rightHand : version.instrument.leftHand;
          expect(event.finger !== null && hand.fingers.includes(event.finger)).toBe(true);
        }
      }
    }
  });

  it('are the same bytes on every build and in every time zone', () => {
    const zone = process.env.TZ;
    try {
      for (const source of demos) {
        process.env.TZ = 'Pacific/Kiritimati';
        const east = pieceArchive(demoDocuments(source));
        process.env.TZ = 'America/Adak';
        const west = pieceArchive(demoDocuments(source));
        expect(Buffer.from(east).equals(Buffer.from(archiveOf(source.name)))).toBe(true);
        expect(Buffer.from(west).equals(Buffer.from(east))).toBe(true);
      }
    } finally {
      if (zone === undefined) delete process.env.TZ;
      else process.env.TZ = zone;
    }
  });
});

describe('button-accordion-demo', () => {
  const [piece] = versionsOf('button-accordion-demo');
  const score = piece!.score;

  it('has the timing, modes and registers of the example piece', () => {
    expect(score.ppq).toBe(960);
    expect(score.tempo).toEqual([
      { tick: 0, bpm: 100 },
      { tick: 23040, bpm: 88 },
    ]);
    expect(score.timeSignatures).toEqual([{ tick: 0, num: 3, den: 4 }]);
    expect(score.expression).toHaveLength(5);
    expect(score.leftMode).toEqual([
      { tick: 0, mode: 'ready' },
      { tick: 23040, mode: 'selective' },
    ]);
    expect(score.registers).toEqual({
      right: [
        { tick: 0, register: 'bandoneon' },
        { tick: 11520, register: 'master' },
      ],
      left: [{ tick: 11520, register: 'master' }],
    });
    expect(score.events).toHaveLength(68);
    expect(piece?.manifest.lengthTicks).toBe(34560);
  });

  it('ramps into 0.42 and steps to 0.67 where the free-bass section starts', () => {
    expect(score.expression.slice(-2)).toEqual([
      { tick: 23040, value: 0.42, shape: 'linear' },
      { tick: 23040, value: 0.67, shape: 'step' },
    ]);
  });

  it('plays free-bass notes on the left only in the selective section', () => {
    const left = score.events.filter((e) => e.hand === 'L');
    const single = left.filter((e) => e.pitches.length === 1);
    expect(single.length).toBeGreaterThan(0);
    expect(single.every((e) => e.tick >= 23040)).toBe(true);
    // Basses stay available in free bass: the piece ends on the C bass.
    expect(left.at(-1)).toMatchObject({ button: 'L-r2-c11', pitches: [36, 48], finger: 3 });
  });
});

describe('the three demos together', () => {
  const scores = demos.flatMap((d) =>
    versionsOf(d.name)
      .slice(0, 1)
      .map((v) => v.score),
  );
  const events = scores.flatMap((s) => s.events);

  it('exercise every kind of mark the notation draws', () => {
    const articulations = new Set(events.flatMap((e) => e.articulations ?? []));
    expect([...articulations].sort()).toEqual(['accent', 'staccato']);
    expect(scores.some((s) => (s.slurs ?? []).length > 0)).toBe(true);
    const dynamics = scores.flatMap((s) => s.dynamics ?? []);
    expect(dynamics.some((d) => d.end === undefined)).toBe(true);
    expect(new Set(dynamics.filter((d) => d.end !== undefined).map((d) => d.mark))).toEqual(new Set(['cresc', 'dim']));
    expect(new Set(scores.flatMap((s) => s.bellows ?? []).map((b) => b.dir))).toEqual(new Set(['push', 'pull']));
    expect(scores.some((s) => (s.labels ?? []).length > 0)).toBe(true);
    expect(scores.some((s) => (s.hints ?? []).length > 0)).toBe(true);
    expect(scores.every((s) => (s.registers?.right ?? []).length > 1)).toBe(true);
  });

  it('press every kind of Stradella button and free-bass notes', () => {
    const roles = new Set<string>();
    for (const source of demos) {
      const [version] = versionsOf(source.name);
      if (version === undefined) continue;
      for (const e of version.score.events.filter((x) => x.hand === 'L')) {
        const mode = version.score.leftMode.filter((m) => m.tick <= e.tick).at(-1)?.mode ?? 'ready';
        const sound = version.instrument.leftHand.modes.find((m) => m.id === mode)?.map[e.button];
        if (sound !== undefined) roles.add(sound.role);
      }
    }
    expect([...roles].sort()).toEqual(['bass', 'counterbass', 'diminished', 'major', 'minor', 'note', 'seventh']);
  });

  it('titles every piece in the twelve interface languages, in order', () => {
    for (const d of demos) {
      expect(Object.keys(d.title)).toEqual(['uk', 'en', 'pl', 'de', 'fr', 'it', 'es', 'pt-BR', 'sl', 'sr', 'cs', 'fi']);
      expect(Object.values(d.title).every((t) => t.trim() !== '')).toBe(true);
    }
    expect(demoNamed('ode-to-joy').composer).toBe('Ludwig van Beethoven');
    expect(demoNamed('button-accordion-demo').composer).toBe('—');
    expect(demoNamed('piano-accordion-demo').composer).toBe('—');
  });
});
