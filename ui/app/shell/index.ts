// The shell folder as the rest of the interface sees it: what is used from outside it.
export { dragOffset, loopLabel, loopMarks, lowestBar } from './loop-machine';
export type { BarLoop, Box, LoopDialog, LoopState, Offset } from './loop-machine';
export { demoIds, fetchDemo, loadReader } from './piece-source';
export type { ShellEngine } from './shell-engine';
export type { LicenceName } from './shell-state';
export { Shell } from './shell';
export type { ShellServices } from './shell';
export { stageLookOf } from './stage-look';
export { formatClock, ratePercent, seekBarStyle, shownBarBeat } from './timeline';
