// The staff folder as the rest of the interface sees it: what is used from outside it.
export { keyChangeAt } from './key-change';
export { loadMusicFont, musicFontLicenceUrl, musicFontLoaded, musicFontUrl } from './music-font';
export { buildNotation } from './notation-build';
export type { InputNote, NotationExtras } from './notation-build';
export { layoutNotation } from './notation-layout';
export type { ChordNotesMode } from './notation-layout';
export type { Notation, NotationSegment } from './notation-model';
export { drawNotation, drawNotationAfresh } from './notation-renderer';
export { staffExtents } from './staff-extents';
export { barRange, staffFrame, xOfTick, yOfStep } from './staff-frame';
export { tileStats } from './staff-tiles';
