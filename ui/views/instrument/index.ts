// The instrument folder as the rest of the interface sees it: what is used from outside it.
export { bodyLayer } from './body';
export { boardGeometry, handFlip, instrumentGeometry, keyRect } from './geometry';
export type { BoardGeometry, View } from './geometry';
export { drawInstrument, drawInstrumentBoards, drawInstrumentStates, statesRegion } from './instrument';
export type { InstrumentDrawOptions } from './instrument';
export { buttonLabel } from './labels';
export type { LabelMode, NameStyles } from './labels';
