// Packs a demo's documents into a ".velp" archive: DEFLATE entries in the order
// manifest, instrument, score, variants, no archive comment, and the same bytes on
// every build.
import { zipSync } from 'fflate';
import type { Zippable } from 'fflate';
import { compactJson } from '../../ui/model/json';
import type { DemoDocuments } from './arrange';

export function demoArchive(documents: DemoDocuments): Uint8Array {
  const encoder = new TextEncoder();
  const entries: Zippable = {
    'manifest.json': encoder.encode(compactJson(documents.manifest)),
    'instrument.json': encoder.encode(compactJson(documents.instrument)),
    'score.json': encoder.encode(compactJson(documents.score)),
  };
  if (documents.variants !== undefined) entries['variants.json'] = encoder.encode(compactJson(documents.variants));
  // The ZIP date is written from the local clock fields of the date, so one made from
  // local fields at the time of packing gives the same bytes in every time zone.
  return zipSync(entries, { level: 9, mtime: new Date(2026, 0, 1, 0, 0, 0) });
}
