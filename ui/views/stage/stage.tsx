// The stage: the large view of the player. Its canvas is drawn by the frame loop, outside
// Preact's renders; the view itself renders only the canvas and, while the user picks the
// zoom area, the overlay with the frame and its corner handle.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { JSX, TargetedPointerEvent } from 'preact';

import { usableScreenSize } from '../../platform';
import type { Piece } from '../../model/documents';
import type { PlaybackPlan } from '../../model/plan';
import { loadMusicFont, musicFontUrl } from '../staff';
import { ScreenLayers } from './screen-layers';
import { composeFrame, frameParts } from './stage-frame';
import { defaultZoomArea, notationFor, stageLayout, type Caption, type Look } from './stage-layout';
import { StageLoop, type LoopProps, type PickerLayout } from './stage-loop';
import { dragPicker, pickerFrame, pressPicker, type Drag, type PickerContext } from './stage-picker';
import type { VideoFrames } from './video-target';
import type { ZoomArea } from './zoom-area';
import './stage.css';

export interface StageProps extends Omit<Look, 'caption' | 'zoom'> {
  readonly doc: Piece;
  readonly plan: PlaybackPlan;
  readonly transport: { readonly position: number };
  readonly recordStaff: boolean;
  readonly caption: Caption | undefined;
  readonly zoom: ZoomArea | undefined;
  readonly chosen: ZoomArea | undefined;
  readonly selecting: boolean;
  /** The running recording's frames, drawn at the video pace; none where nothing records. */
  readonly video: VideoFrames | undefined;
  readonly onZoomArea: (area: ZoomArea) => void;
  readonly onFrame: (position: number, leftMode: string) => void;
}

/** The aspect of the stage in full screen, where the zoom area is shown; none without an instrument. */
export function zoomAspect(props: StageProps): number | undefined {
  const { w, h } = usableScreenSize();
  const input = {
    doc: props.doc,
    plan: props.plan,
    notation: notationFor(props.doc, props.chordNotes),
    look: { ...props, staff: props.recordStaff, zoom: undefined },
    compact: false,
    link: false,
  };
  const { area } = stageLayout(w, h, input);
  return area ? area.w / area.h : undefined;
}

function newLayerCanvas(): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.className = 'stage-canvas';
  return canvas;
}

export function Stage(props: StageProps): JSX.Element {
  const element = useRef<HTMLDivElement>(null);
  const layers = useRef<HTMLDivElement>(null);
  const latest = useRef(props);
  latest.current = props;
  const loop = useRef<StageLoop | undefined>(undefined);
  const [, resized] = useState(0);
  const [, setLiveState] = useState<ZoomArea | undefined>(undefined);
  // Kept in a ref as well: a pointer-up may come before the render of the last move.
  const liveRef = useRef<ZoomArea | undefined>(undefined);
  const setLive = (area: ZoomArea | undefined) => {
    liveRef.current = area;
    setLiveState(area);
  };
  const drag = useRef<Drag | undefined>(undefined);

  // The loop restarts for a new piece, plan or engine; every other prop is read per frame.
  useLayoutEffect(() => {
    const stage = element.current;
    const holder = layers.current;
    if (!stage || !holder) return undefined;
    holder.replaceChildren();
    const screen = new ScreenLayers(() => holder.appendChild(newLayerCanvas()));
    const running = new StageLoop(
      {
        requestFrame: (callback) => requestAnimationFrame(callback),
        cancelFrame: (handle) => cancelAnimationFrame(handle),
        size: () => {
          const box = stage.getBoundingClientRect();
          return { w: box.width, h: box.height };
        },
        pixelRatio: () => window.devicePixelRatio || 1,
        screen,
        activeVideoFrame: () => latest.current.video?.activeVideoFrame(),
        pushVideoFrame: (frame, at) => latest.current.video?.pushVideoFrame(frame, at),
        notationFor,
        compose: composeFrame,
        parts: frameParts,
        layout: stageLayout,
      },
      (): LoopProps => latest.current,
    );
    loop.current = running;
    running.start();
    let gone = false;
    const redraw = () => {
      if (!gone) running.invalidate();
    };
    void loadMusicFont(musicFontUrl).then(redraw, redraw);
    void document.fonts.ready.then(redraw, redraw);
    return () => {
      gone = true;
      running.stop();
    };
  }, [props.doc, props.plan, props.transport]);

  useEffect(() => {
    const stage = element.current;
    if (!stage) return undefined;
    const observer = new ResizeObserver(() => resized((n) => n + 1));
    observer.observe(stage);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    if (props.selecting && props.chosen === undefined) props.onZoomArea(defaultZoomArea);
  }, [props.selecting]);

  let picker: JSX.Element | null = null;
  if (props.selecting) {
    const aspect = zoomAspect(props);
    const layout: PickerLayout | undefined = loop.current?.lastLayout;
    const current = liveRef.current ?? props.chosen;
    const context: PickerContext | undefined =
      aspect !== undefined && layout && current ? { inst: layout.inst, aspect, current } : undefined;
    const frame = context ? pickerFrame(context) : undefined;
    const point = (event: PointerEvent) => {
      const box = element.current!.getBoundingClientRect();
      return { x: event.clientX - box.left, y: event.clientY - box.top };
    };
    const down = (event: TargetedPointerEvent<HTMLDivElement>) => {
      if (!context || !frame) return;
      event.currentTarget.setPointerCapture(event.pointerId);
      const onHandle = (event.target as Element).classList.contains('zoom-handle');
      const pressed = pressPicker(context, point(event), onHandle);
      drag.current = pressed.drag;
      setLive(pressed.live);
    };
    const move = (event: TargetedPointerEvent<HTMLDivElement>) => {
      if (!context || !drag.current) return;
      setLive(dragPicker(context, drag.current, liveRef.current, point(event)));
    };
    const up = () => {
      drag.current = undefined;
      const area = liveRef.current;
      if (area) {
        props.onZoomArea(area);
        setLive(undefined);
      }
    };
    picker = (
      <div class="zoom-select" onPointerDown={down} onPointerMove={move} onPointerUp={up} onPointerCancel={up}>
        {frame && (
          <div
            class="zoom-frame"
            style={{ left: `${frame.x}px`, top: `${frame.y}px`, width: `${frame.w}px`, height: `${frame.h}px` }}
          >
            <div class="zoom-handle" />
          </div>
        )}
      </div>
    );
  }

  return (
    <div class="stage" ref={element}>
      {/* Filled by the frame loop, outside Preact's renders. */}
      <div class="stage-layers" ref={layers} />
      {picker}
    </div>
  );
}
