// The stage folder as the rest of the interface sees it: what is used from outside it.
export { ScreenLayers } from './screen-layers';
export { composeFrame, frameParts } from './stage-frame';
export { notationFor, stageLayout } from './stage-layout';
export type { Look } from './stage-layout';
export { StageLoop } from './stage-loop';
export type { LoopHost, LoopProps } from './stage-loop';
export { Stage } from './stage';
export {
  VIDEO_FILL_LIMIT,
  noVideoBacklog,
  videoFrameRate,
  videoFramesDue,
  videoSlot,
  videoStepTime,
} from './video-pacing';
export type { PositionReading, VideoBacklog } from './video-pacing';
export type { RecordFormat, VideoFrames, VideoFrameTarget } from './video-target';
export type { ZoomArea } from './zoom-area';
