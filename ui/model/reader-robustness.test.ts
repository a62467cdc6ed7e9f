// Damaged archives of every kind must end in a PieceError or in a plain Error (shown
// as the generic load failure), quickly, and never in anything else.
import { describe, expect, it } from 'vitest';
import { builtInInstruments } from './builtins';
import { PieceError, pieceErrorCodes } from './piece';
import { readPiece } from './reader';
import { pieceArchive, pieceEntries, writeArchive } from './testing/archive';
import { samplePiece, seededRandom } from './testing/pieces';
import { writeZip } from './testing/zip-writer';
import { unzip } from './zip';
import { demoDocuments } from '../../demo/arrange';
import { demos } from '../../demo/index';

const runs = 2000;
/** Far above any honest run; only there to name a hang instead of timing out. */
const slowRun = 1000;

interface Base {
  entries: Record<string, unknown>;
  deflated: Uint8Array;
  stored: Uint8Array;
  files: { name: string; data: Uint8Array }[];
}

function baseOf(entries: Record<string, unknown>, deflated: Uint8Array): Base {
  const files = [...unzip(deflated)].map(([name, data]) => ({ name, data }));
  return { entries, deflated, stored: writeArchive(entries, 0), files };
}

// The three demo archives as they ship, and a generated piece with a variant.
const bases: Base[] = demos.map((source) => {
  const documents = demoDocuments(source);
  return baseOf(pieceEntries(documents), pieceArchive(documents));
});
{
  const generated = samplePiece(24);
  generated.variants = [{ instrument: builtInInstruments['button-accordion-c'](), score: samplePiece(0).score }];
  const entries = pieceEntries(generated);
  bases.push(baseOf(entries, writeArchive(entries)));
}

type Random = () => number;
const below = (random: Random, n: number): number => Math.floor(random() * n);

function randomBytes(random: Random, n: number): Uint8Array {
  return Uint8Array.from({ length: n }, () => below(random, 256));
}

/** Replaces a random member deep in a JSON value by a value of another kind. */
function damageJson(value: unknown, random: Random): unknown {
  const replacements = [null, [], {}, 'x', -1, 0, 1e300, true];
  if (typeof value !== 'object' || value === null || random() < 0.15)
    return replacements[below(random, replacements.length)];
  const copy: Record<string, unknown> | unknown[] = Array.isArray(value) ? [...value] : { ...value };
  const keys = Object.keys(copy);
  if (keys.length === 0) return copy;
  const key = keys[below(random, keys.length)]!;
  const target = copy as Record<string, unknown>;
  if (random() < 0.1) delete target[key];
  else target[key] = damageJson(target[key], random);
  return copy;
}

const mutations: Record<string, (random: Random, base: Base) => Uint8Array> = {
  flipBytes(random, { deflated, stored }) {
    const archive = random() < 0.5 ? deflated : stored;
    const bytes = archive.slice();
    for (let n = 1 + below(random, 8); n > 0; n--) {
      const at = below(random, bytes.length);
      bytes[at] = bytes[at]! ^ (1 << below(random, 8));
    }
    return bytes;
  },
  truncate(random, { deflated, stored }) {
    const archive = random() < 0.5 ? deflated : stored;
    return archive.slice(0, below(random, archive.length));
  },
  garbage(random) {
    return randomBytes(random, below(random, 600));
  },
  insertGarbage(random, { deflated }) {
    const at = below(random, deflated.length + 1);
    return Uint8Array.from([
      ...deflated.subarray(0, at),
      ...randomBytes(random, 1 + below(random, 40)),
      ...deflated.subarray(at),
    ]);
  },
  swapEntries(random, { files }) {
    const names = files.map((f) => f.name);
    const i = below(random, names.length);
    const j = below(random, names.length);
    [names[i], names[j]] = [names[j]!, names[i]!];
    return writeZip(files.map((f, k) => ({ ...f, name: names[k]! })));
  },
  renameEntry(random, { files }) {
    const victim = below(random, files.length);
    const renamed = ['', 'Manifest.json', 'piece/score.json', 'score.json ', 'instrument.json'][below(random, 5)]!;
    return writeZip(files.map((f, k) => (k === victim ? { ...f, name: renamed } : f)));
  },
  duplicateEntry(random, { files }) {
    const copy = files[below(random, files.length)]!;
    const data = random() < 0.5 ? randomBytes(random, below(random, 50)) : copy.data;
    const twin = { ...copy, data };
    return writeZip(random() < 0.5 ? [...files, twin] : [twin, ...files], { zip64: random() < 0.3 });
  },
  wrongMethod(random, { files }) {
    const victim = below(random, files.length);
    const method = [1, 6, 9, 12, 14, 93, 99][below(random, 7)]!;
    return writeZip(files.map((f, k) => (k === victim ? { ...f, method } : f)));
  },
  damageDocument(random, { entries }) {
    const names = Object.keys(entries);
    const name = names[below(random, names.length)]!;
    return writeArchive({ ...entries, [name]: damageJson(entries[name], random) }, 0);
  },
};

/** How long one reading of `bytes` takes, whatever its outcome. */
function readingTime(bytes: Uint8Array): number {
  const started = performance.now();
  try {
    readPiece(bytes);
  } catch {
    // The outcomes are checked on the first reading.
  }
  return performance.now() - started;
}

describe('readPiece on damaged archives', () => {
  it(`ends every one of ${runs} mutated demo and generated archives in a PieceError or a plain Error, quickly`, () => {
    const random = seededRandom(20261214);
    const kinds = Object.keys(mutations);
    const outcomes = new Map<string, number>();
    let slowest = 0;
    for (let run = 0; run < runs; run++) {
      const kind = kinds[run % kinds.length]!;
      const base = bases[below(random, bases.length)]!;
      const bytes = (mutations[kind] as (r: Random, b: Base) => Uint8Array)(random, base);
      const started = performance.now();
      let outcome = 'loaded';
      try {
        readPiece(bytes);
      } catch (err) {
        if (err instanceof PieceError) {
          expect(pieceErrorCodes).toContain(err.code);
          outcome = err.code;
        } else {
          expect(err, `${kind} run ${run}: ${String(err)}`).toBeInstanceOf(Error);
          expect((err as Error).constructor, `${kind} run ${run}: ${String(err)}`).toBe(Error);
          // A cause means a fault inside reading that the shape checks should have met first.
          expect((err as Error).cause, `${kind} run ${run}: ${String(err)}`).toBeUndefined();
          outcome = 'load';
        }
      }
      let took = performance.now() - started;
      // A pause of the machine's (a collection, another process) is not the input's: a slow
      // reading is timed again, and the fastest counts.
      for (let again = 0; again < 2 && took >= slowRun; again++) took = Math.min(took, readingTime(bytes));
      slowest = Math.max(slowest, took);
      outcomes.set(outcome, (outcomes.get(outcome) ?? 0) + 1);
    }
    expect(slowest).toBeLessThan(slowRun);
    // The mutations reach every stage of reading, not only the container.
    for (const outcome of ['not-zip', 'missing-file', 'bad-json', 'not-velp', 'invalid', 'load', 'loaded']) {
      expect(outcomes.get(outcome), outcome).toBeGreaterThan(0);
    }
    // 2000 readings take seconds alone and minutes beside other test files on two busy cores.
  }, 600_000);
});
