// Buttons that sound the same as another button of the same mode. Computed once per
// hand record and mode; the cache is keyed by the record itself, so it goes with the piece.
import { findMode } from './instrument';
import { memberOrder } from './json';
import type { Hand } from './types';

type DuplicateMap = ReadonlyMap<string, readonly string[]>;

const cache = new WeakMap<Hand, Map<string, DuplicateMap>>();

const NONE: DuplicateMap = new Map();

/** Button id to the other buttons of that mode whose single-note sound has the same pitch list. */
export function duplicateMap(hand: Hand, modeId: string): DuplicateMap {
  let byMode = cache.get(hand);
  if (byMode === undefined) {
    byMode = new Map();
    cache.set(hand, byMode);
  }
  const cached = byMode.get(modeId);
  if (cached !== undefined) return cached;
  const built = groupDuplicates(hand, modeId);
  byMode.set(modeId, built);
  return built;
}

function groupDuplicates(hand: Hand, modeId: string): DuplicateMap {
  const mode = findMode(hand, modeId);
  if (mode === undefined) return NONE;
  const groups = new Map<string, string[]>();
  for (const id of memberOrder(mode.map)) {
    const sound = mode.map[id];
    if (sound === undefined || sound === null || sound.match !== 'exact') continue;
    // Pitches as stored: the same notes in another order form another group.
    const key = JSON.stringify(sound.pitches);
    const group = groups.get(key);
    if (group === undefined) groups.set(key, [id]);
    else group.push(id);
  }
  const result = new Map<string, string[]>();
  for (const group of groups.values()) {
    if (group.length < 2) continue;
    for (const id of group)
      result.set(
        id,
        group.filter((other) => other !== id),
      );
  }
  return result;
}
