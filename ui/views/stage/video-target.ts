// What the stage draws a recording's video frames into. The recorder makes the target; the
// stage is handed where to find it, so the views need not know the recorder.

export type RecordFormat = 'landscape' | 'portrait';

/** The active recording's drawing target. */
export interface VideoFrameTarget {
  readonly canvas: HTMLCanvasElement;
  readonly ctx: CanvasRenderingContext2D;
  readonly format: RecordFormat;
  /** The size in which a frame is composed: half the canvas size. */
  readonly width: number;
  readonly height: number;
  readonly scale: number;
  /** The recording's time 0 on the page's clock (ms): video frames stand on a grid from it. */
  readonly start: number;
  /** How many more frames the recording takes now: none while its encoder is behind. */
  room(): number;
}

/** Where the stage finds the running recording's target and hands each frame over. */
export interface VideoFrames {
  activeVideoFrame(): VideoFrameTarget | undefined;
  /** Hands over the target's picture as the video frame of the display frame at `at`. */
  pushVideoFrame(canvas: HTMLCanvasElement, at: number): void;
}
