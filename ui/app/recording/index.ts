// The recording folder as the rest of the interface sees it: what is used from outside it.
export type { HostVideoFile, VideoFile } from './video-file';
export { activeVideoFrame, pushVideoFrame } from './video-frames';
export { saveVideo } from './video-save';
export type { SaveOutcome } from './video-save';
export { canRecordVideo, chosenVideoFormat, findVideoSupport } from './video-support';
export type { RecordFormat } from './video-support';
