// The stage's animation-frame loop: reads the playing position once a frame, composes a
// video frame at the video pace while a recording runs, and composes the screen only when
// what it shows has changed, so a paused player costs one key comparison a frame.
import type { Piece } from '../../model/documents';
import { modeAt, type PlaybackPlan } from '../../model/plan';
import type { ScreenLayers } from './screen-layers';
import type { FramePart } from './stage-frame';
import { frameDrawable, type FrameInput, type Look, type StageLayout } from './stage-layout';
import type { Rect } from '../theme';
import { noVideoBacklog, videoFramesDue, type PositionReading, type VideoBacklog } from './video-pacing';
import type { VideoFrames, VideoFrameTarget } from './video-target';

/** What the loop reads afresh on every frame: the look and the rest of the stage's props. */
export interface LoopProps extends Look {
  readonly doc: Piece;
  readonly plan: PlaybackPlan;
  readonly transport: { readonly position: number };
  readonly recordStaff: boolean;
  readonly onFrame: (position: number, leftMode: string) => void;
}

/** Everything the loop reaches outside itself, so that a test drives it with a fake clock. */
export interface LoopHost extends VideoFrames {
  requestFrame(callback: (now: number) => void): number;
  cancelFrame(handle: number): void;
  /** The stage element's CSS size. */
  size(): { readonly w: number; readonly h: number };
  pixelRatio(): number;
  /** The stage's canvases: each part redrawn where its picture changed. */
  readonly screen: Pick<ScreenLayers, 'draw' | 'invalidate'>;
  notationFor(doc: Piece, chordNotes: Look['chordNotes']): FrameInput['notation'];
  parts(W: number, H: number, position: number, leftMode: string, input: FrameInput): FramePart[];
  compose(
    context: CanvasRenderingContext2D,
    W: number,
    H: number,
    position: number,
    leftMode: string,
    input: FrameInput,
  ): void;
  layout(W: number, H: number, input: FrameInput): StageLayout;
}

/** The screen frame's instrument and area without zoom, which the picker works in. */
export interface PickerLayout {
  readonly inst: Rect;
  readonly area: Rect;
}

/** Everything the screen frame shows, as one text (absent parts empty). */
export function redrawKey(position: number, w: number, h: number, dpr: number, look: Look): string {
  return `${position}|${lookKey(w, h, dpr, look)}`;
}

/** Everything the screen frame shows but the position: what all its parts depend on. */
export function lookKey(w: number, h: number, dpr: number, look: Look): string {
  const { caption, zoom } = look;
  return [
    w,
    h,
    dpr,
    look.labels,
    look.octaves,
    look.names,
    look.chords,
    look.chordNotes,
    look.view,
    look.hidden.R,
    look.hidden.L,
    look.lanes,
    look.duplicates,
    look.staff,
    caption?.title ?? '',
    caption?.site ?? '',
    zoom?.x ?? '',
    zoom?.y ?? '',
    zoom?.w ?? '',
  ].join('|');
}

/** One run of the loop, for one piece, plan and engine; a new one starts when they change. */
export class StageLoop {
  /** The last screen frame's layout for the picker; none when it had no instrument. */
  lastLayout: PickerLayout | undefined = undefined;
  private lastKey = '';
  /** The recording's target and the steps due whose frames are not yet composed. */
  private lastVideo: { readonly target: VideoFrameTarget; readonly backlog: VideoBacklog } | undefined;
  /** The last two display frames' positions, for video frames of the steps until the next one. */
  private lastReadings: readonly [PositionReading | undefined, PositionReading | undefined] = [undefined, undefined];
  private handle: number | undefined;
  private readonly defaultLeft: string;

  constructor(
    private readonly host: LoopHost,
    private readonly props: () => LoopProps,
  ) {
    this.defaultLeft = props().doc.instrument.leftHand.modes[0]?.id ?? '';
  }

  start(): void {
    this.handle = this.host.requestFrame((now) => this.frame(now));
  }

  stop(): void {
    if (this.handle !== undefined) this.host.cancelFrame(this.handle);
    this.handle = undefined;
  }

  /** The next frame redraws the screen whatever its key (a font has arrived). */
  invalidate(): void {
    this.lastKey = '';
    this.host.screen.invalidate();
  }

  private frame(now: number): void {
    this.handle = this.host.requestFrame((next) => this.frame(next));
    const props = this.props();
    const { doc, plan } = props;
    const position = props.transport.position;
    const leftMode = modeAt(plan, position, this.defaultLeft);
    const notation = this.host.notationFor(doc, props.chordNotes);

    // Every frame that qualifies goes to the video, changed or not.
    const target = this.host.activeVideoFrame();
    const reading = { at: now, position };
    if (target) this.takeVideo(target, reading, props, notation);
    this.lastReadings = [reading, this.lastReadings[0]];

    const { w, h } = this.host.size();
    const dpr = this.host.pixelRatio() || 1;
    const shared = lookKey(w, h, dpr, props);
    const key = `${position}|${shared}`;
    if (key !== this.lastKey) {
      this.lastKey = key;
      const input: FrameInput = { doc, plan, notation, look: props, compact: false, link: false };
      this.drawScreen(w, h, dpr, shared, input, position, leftMode);
    }
    props.onFrame(position, leftMode);
  }

  /** Composes the video frames due with the display frame read as `reading`. */
  private takeVideo(
    target: VideoFrameTarget,
    reading: PositionReading,
    props: LoopProps,
    notation: FrameInput['notation'],
  ): void {
    const backlog = this.lastVideo?.target === target ? this.lastVideo.backlog : noVideoBacklog;
    const [before, earlier] = this.lastReadings;
    const { frames: due, backlog: owed } = videoFramesDue(
      { reading, before, earlier },
      target.start,
      backlog,
      target.room(),
    );
    this.lastVideo = { target, backlog: owed };
    if (due.length === 0) return;
    const { doc, plan } = props;
    const look: Look = { ...props, staff: props.recordStaff };
    const input: FrameInput = { doc, plan, notation, look, compact: target.format === 'portrait', link: true };
    target.ctx.setTransform(target.scale, 0, 0, target.scale, 0, 0);
    for (const { at, position } of due) {
      this.host.compose(
        target.ctx,
        target.width,
        target.height,
        position,
        modeAt(plan, position, this.defaultLeft),
        input,
      );
      this.host.pushVideoFrame(target.canvas, at);
    }
  }

  private drawScreen(
    w: number,
    h: number,
    dpr: number,
    shared: string,
    input: FrameInput,
    position: number,
    leftMode: string,
  ): void {
    if (frameDrawable(w, h, position))
      this.host.screen.draw(this.host.parts(w, h, position, leftMode, input), dpr, shared);
    const L = this.host.layout(w, h, { ...input, look: { ...input.look, zoom: undefined } });
    this.lastLayout = L.inst && L.area ? { inst: L.inst, area: L.area } : undefined;
  }
}
