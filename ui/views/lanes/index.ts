// The lanes folder as the rest of the interface sees it: what is used from outside it.
export { barSpan, laneLayout, laneRegion } from './lane-layout';
export { drawLanes } from './lanes';
export type { LaneOptions } from './lanes';
