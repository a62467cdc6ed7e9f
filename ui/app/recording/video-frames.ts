// Where the stage hands video frames to the running recording. Kept apart from the recorder,
// whose muxer is loaded only when a recording can start, so the stage needs none of it.
import type { VideoFrameTarget } from '../../views/stage';

/** What takes the frames drawn into a target's canvas. */
export interface VideoFrameSink {
  push(at: number): void;
}

let active: VideoFrameTarget | undefined;
const sinks = new WeakMap<HTMLCanvasElement, VideoFrameSink>();

/** The target the stage draws video frames into, while a recording runs. */
export function activeVideoFrame(): VideoFrameTarget | undefined {
  return active;
}

/**
 * Takes the canvas's current picture as the recording's next frame, the frame of the display
 * frame at `at` (the page's clock, ms).
 */
export function pushVideoFrame(canvas: HTMLCanvasElement, at: number = performance.now()): void {
  sinks.get(canvas)?.push(at);
}

/** Makes `target` the active one, replacing any earlier one; its frames go to `sink`. */
export function attachVideoFrames(target: VideoFrameTarget, sink: VideoFrameSink): void {
  sinks.set(target.canvas, sink);
  active = target;
}

/** The stage stops composing for `target`; frames already drawn into it still reach its sink. */
export function deactivateVideoFrames(target: VideoFrameTarget): void {
  if (active === target) active = undefined;
}

/** `target` takes no more frames. */
export function detachVideoFrames(target: VideoFrameTarget): void {
  sinks.delete(target.canvas);
  deactivateVideoFrames(target);
}
