import type { Look } from '../stage';

/** The stage's look with every layer on and the plainest labels; checks and benches vary it. */
export const plainLook: Look = {
  labels: 'note',
  octaves: 'ordinal',
  names: 'letters',
  chords: 'standard',
  chordNotes: 'file',
  view: 'front',
  hidden: { R: false, L: false },
  lanes: true,
  duplicates: true,
  staff: true,
  caption: undefined,
  zoom: undefined,
};
