// Writes ".velp" archives for the demo build, the tests and the benchmarks: the same
// bytes on every run (fixed entry order and date, no comment). Entries whose value is
// not bytes are written as compact JSON, so objects keep the member order they were
// read with. Odd containers (ZIP64, other methods, lying sizes) are zip-writer.ts's job.
import { zipSync } from 'fflate';
import type { Zippable } from 'fflate';
import type { Piece } from '../documents';
import { compactJson } from '../json';

/** 0 stores the entries; otherwise the DEFLATE level. */
export type ArchiveLevel = 0 | 6 | 9;

/** An archive of the named entries, in the given order. */
export function writeArchive(entries: Record<string, unknown>, level: ArchiveLevel = 6): Uint8Array {
  const encoder = new TextEncoder();
  const files: Zippable = {};
  for (const [name, value] of Object.entries(entries)) {
    files[name] = value instanceof Uint8Array ? value : encoder.encode(compactJson(value));
  }
  // The ZIP date is written from the local clock fields of the date, so one made from
  // local fields gives the same bytes in every time zone.
  return zipSync(files, { level, mtime: new Date(2026, 0, 1, 0, 0, 0) });
}

/** A piece's documents as archive entries: manifest, instrument, score, then variants when present. */
export function pieceEntries(piece: Piece): Record<string, unknown> {
  const entries: Record<string, unknown> = {
    'manifest.json': piece.manifest,
    'instrument.json': piece.instrument,
    'score.json': piece.score,
  };
  if (piece.variants !== undefined) entries['variants.json'] = piece.variants;
  return entries;
}

/** The piece as an archive, as the demo build writes it. */
export function pieceArchive(piece: Piece, level: ArchiveLevel = 9): Uint8Array {
  return writeArchive(pieceEntries(piece), level);
}
