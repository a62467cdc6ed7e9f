// Times of `readPiece` beside its floor, the inflating and `JSON.parse` of the same
// entries, taken in turn in one run so that both meet the same load. Shared by the model
// benchmark in Node and in the program's web view.
import { unzipSync } from 'fflate';
import { readPiece } from '../reader';
import { pieceArchive } from './archive';
import { samplePiece } from './pieces';

export interface ReadTimes {
  events: number;
  archiveBytes: number;
  /** Medians in milliseconds. */
  read: number;
  floor: number;
}

const median = (times: number[]): number => [...times].sort((a, b) => a - b)[times.length >> 1] ?? 0;

/** Medians of `runs` alternating runs of `readPiece` and of its floor on the generated piece. */
export function readTimes(events = 20_000, runs = 21): ReadTimes {
  const archive = pieceArchive(samplePiece(events), 6);
  const decoder = new TextDecoder();
  const floor = (): void => {
    const entries = unzipSync(archive);
    for (const name of Object.keys(entries)) JSON.parse(decoder.decode(entries[name]));
  };
  const read = (): void => {
    readPiece(archive);
  };
  read(); // warm-up
  floor();
  const times = { read: [] as number[], floor: [] as number[] };
  const pairs = [
    ['read', read],
    ['floor', floor],
  ] as const;
  for (let i = 0; i < runs; i++) {
    // Each goes first every other time, so neither always meets the other's garbage.
    for (const [name, run] of i % 2 === 0 ? pairs : [...pairs].reverse()) {
      const started = performance.now();
      run();
      times[name].push(performance.now() - started);
    }
  }
  return { events, archiveBytes: archive.length, read: median(times.read), floor: median(times.floor) };
}
