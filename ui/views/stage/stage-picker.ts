// The zoom-area picker's pointer arithmetic: a press inside the frame keeps its grip, a press
// outside moves the frame's centre to the pointer, the corner handle grows the frame about
// its centre. Pure; the view feeds it pointer positions relative to the stage's corner.
import type { Rect } from '../theme';
import type { ZoomArea } from './zoom-area';
import { clampZoomArea, zoomFrame } from './stage-layout';

export interface PickerPoint {
  readonly x: number;
  readonly y: number;
}

export interface Drag {
  readonly mode: 'move' | 'resize';
  readonly dx: number;
  readonly dy: number;
  /** The area's width when the drag began. */
  readonly w: number;
}

/** What a press needs: the instrument's rectangle, the aspect of the full-screen area, the area shown. */
export interface PickerContext {
  readonly inst: Rect;
  readonly aspect: number;
  readonly current: ZoomArea;
}

/** The frame the picker shows for `area`, in the stage's CSS pixels. */
export function pickerFrame({ inst, aspect, current }: PickerContext): Rect {
  return zoomFrame(aspect, inst, clampZoomArea(current, inst, aspect));
}

function moved(context: PickerContext, w: number, p: PickerPoint, drag: Drag): ZoomArea {
  const { inst, aspect } = context;
  return clampZoomArea({ w, x: (p.x - drag.dx - inst.x) / inst.w, y: (p.y - drag.dy - inst.y) / inst.h }, inst, aspect);
}

/** A press: the drag it starts and, for a move, the live area at once. */
export function pressPicker(
  context: PickerContext,
  p: PickerPoint,
  onHandle: boolean,
): { drag: Drag; live: ZoomArea | undefined } {
  const c = clampZoomArea(context.current, context.inst, context.aspect);
  if (onHandle) return { drag: { mode: 'resize', dx: p.x, dy: p.y, w: c.w }, live: undefined };
  const f = zoomFrame(context.aspect, context.inst, c);
  const inside = p.x >= f.x && p.x <= f.x + f.w && p.y >= f.y && p.y <= f.y + f.h;
  const drag: Drag = inside
    ? { mode: 'move', dx: p.x - (f.x + f.w / 2), dy: p.y - (f.y + f.h / 2), w: c.w }
    : { mode: 'move', dx: 0, dy: 0, w: c.w };
  return { drag, live: moved(context, c.w, p, drag) };
}

/** A move during a drag: the new live area. */
export function dragPicker(context: PickerContext, drag: Drag, live: ZoomArea | undefined, p: PickerPoint): ZoomArea {
  const { inst, aspect } = context;
  const base = clampZoomArea(live ?? context.current, inst, aspect);
  if (drag.mode === 'move') return moved(context, base.w, p, drag);
  // The frame grows about its centre, so the handle follows the pointer across; the height
  // follows from the aspect, so vertical travel is ignored.
  return clampZoomArea({ x: base.x, y: base.y, w: drag.w + (2 * (p.x - drag.dx)) / inst.w }, inst, aspect);
}
