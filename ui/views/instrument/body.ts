// The instrument's body: the treble and bass cases and the bellows between them. It
// depends only on the geometry and the view, so it is drawn once into a cached picture
// and copied on every frame. The player's view is the front picture turned through 180°
// about the target's centre, shading and shadows included.
import type { Instrument } from '../../model/types';
import { clearShadow, linearGradient, setShadow } from '../canvas';
import type { Context2D } from '../canvas';
import { instrumentGeometry } from './geometry';
import type { InstrumentGeometry, View } from './geometry';
import { cachedLayer, layerKey } from '../layers';
import type { Layer, LayerCache } from '../layers';
import { caseColours, metalColours, roundRectPath } from '../theme';
import type { Rect } from '../theme';

const bodyCache: LayerCache = new WeakMap();

/** The body for that target, view and pixel ratio, covering `region`; none when the instrument has no layout. */
export function bodyLayer(instrument: Instrument, target: Rect, view: View, ratio: number, region: Rect): Layer | null {
  const geometry = instrumentGeometry(instrument.rightHand, instrument.leftHand, target, 'front');
  if (geometry === null) return null;
  const key = layerKey([
    target.x,
    target.y,
    target.w,
    target.h,
    region.x,
    region.y,
    region.w,
    region.h,
    ratio,
    view,
    instrument.family,
  ]);
  return cachedLayer(bodyCache, instrument, key, region, ratio, (context) => {
    if (view !== 'front') {
      // A half turn about the target's centre, exact in floating point.
      context.transform(-1, 0, 0, -1, 2 * target.x + target.w, 2 * target.y + target.h);
    }
    drawBody(context, geometry);
  });
}

/** Bellows first, so the cases' shadows fall over its ends. */
export function drawBody(context: Context2D, geometry: InstrumentGeometry): void {
  drawBellows(context, geometry.bellows, geometry.unit);
  drawCase(context, geometry.trebleCase, geometry.unit);
  drawCase(context, geometry.bassCase, geometry.unit);
}

/** A polished metal strip along the line from (x0, y0) to (x1, y1). */
export function metalGradient(context: Context2D, x0: number, y0: number, x1: number, y1: number): CanvasGradient {
  const { light, mid, dark } = metalColours;
  return linearGradient(context, x0, y0, x1, y1, [
    [0, mid],
    [0.35, light],
    [0.6, mid],
    [1, dark],
  ]);
}

export function drawCase(context: Context2D, rect: Rect, unit: number): void {
  const { x, y, w, h } = rect;
  const radius = 0.7 * unit;
  const { light, mid, dark } = caseColours;

  context.save();
  roundRectPath(context, x, y, w, h, radius);
  setShadow(context, 'rgba(0,0,0,0.7)', 1.6 * unit, 0, 0.5 * unit);
  context.fillStyle = dark;
  context.fill();
  clearShadow(context);

  context.fillStyle = linearGradient(context, x, y, x + w, y, [
    [0, dark],
    [0.18, mid],
    [0.5, light],
    [0.82, mid],
    [1, dark],
  ]);
  context.fill();

  context.clip();
  context.fillStyle = linearGradient(context, x, y, x, y + h, [
    [0, 'rgba(255,255,255,0.22)'],
    [0.04, 'rgba(255,255,255,0.06)'],
    [0.5, 'rgba(255,255,255,0)'],
    [0.96, 'rgba(0,0,0,0.15)'],
    [1, 'rgba(0,0,0,0.5)'],
  ]);
  context.fillRect(x, y, w, h);

  // A faint diagonal glare across the face.
  context.globalAlpha = 0.06;
  context.fillStyle = '#ffffff';
  context.beginPath();
  context.moveTo(x + 0.55 * w, y);
  context.lineTo(x + 0.75 * w, y);
  context.lineTo(x + 0.35 * w, y + h);
  context.lineTo(x + 0.15 * w, y + h);
  context.closePath();
  context.fill();
  context.restore();

  context.save();
  roundRectPath(context, x + 0.5, y + 0.5, w - 1, h - 1, radius);
  context.lineWidth = Math.max(1, 0.05 * unit);
  context.strokeStyle = 'rgba(255,255,255,0.16)';
  context.stroke();
  roundRectPath(context, x, y, w, h, radius);
  context.lineWidth = Math.max(1, 0.04 * unit);
  context.strokeStyle = '#000000';
  context.stroke();
  context.restore();
}

/** The measures of the bellows in pixels. */
export interface BellowsMeasures {
  /** Width of each end frame. */
  frame: number;
  /** Where the folds start and how wide they are together. */
  spanX: number;
  spanWidth: number;
  /** Number of folds: even, at least 10. */
  folds: number;
  foldWidth: number;
  /** How far the metal corner pieces reach in from the edges. */
  cornerDepth: number;
}

export function bellowsMeasures(rect: Rect, unit: number): BellowsMeasures {
  const frame = 0.38 * unit;
  const spanWidth = rect.w - 2 * frame;
  const folds = Math.max(10, 2 * Math.floor(Math.round(spanWidth / (0.2 * unit)) / 2));
  const foldWidth = spanWidth / folds;
  return {
    frame,
    spanX: rect.x + frame,
    spanWidth,
    folds,
    foldWidth,
    cornerDepth: Math.min(1.5 * foldWidth, 0.3 * unit),
  };
}

export function drawBellows(context: Context2D, rect: Rect, unit: number): void {
  const { x, y, w, h } = rect;
  const { frame, spanX, folds, foldWidth: s, cornerDepth: a } = bellowsMeasures(rect, unit);
  context.save();
  context.fillStyle = '#050505';
  context.fillRect(x, y, w, h);

  for (let i = 0; i < folds; i++) {
    const fx = spanX + i * s;
    context.fillStyle =
      i % 2 === 0
        ? linearGradient(context, fx, y, fx + s, y, [
            [0, '#4a4a4a'],
            [0.35, '#262626'],
            [1, '#101010'],
          ])
        : linearGradient(context, fx, y, fx + s, y, [
            [0, '#060606'],
            [1, '#1a1a1a'],
          ]);
    // Half a pixel wider than the pitch, so no seam shows between folds.
    context.fillRect(fx, y, s + 0.5, h);
  }

  context.fillStyle = linearGradient(context, x, y, x, y + h, [
    [0, 'rgba(0,0,0,0.55)'],
    [0.12, 'rgba(0,0,0,0)'],
    [0.5, 'rgba(255,255,255,0.04)'],
    [0.88, 'rgba(0,0,0,0)'],
    [1, 'rgba(0,0,0,0.6)'],
  ]);
  context.fillRect(x, y, w, h);

  // Metal corners at every second fold boundary, both ends included, on both edges.
  for (let i = 0; i <= folds; i += 2) {
    const cx = spanX + i * s;
    for (const [edge, tip] of [
      [y, y + a],
      [y + h, y + h - a],
    ] as const) {
      context.fillStyle = metalGradient(context, cx - s, edge, cx + s, edge);
      context.beginPath();
      context.moveTo(cx - 0.7 * s, edge);
      context.lineTo(cx + 0.7 * s, edge);
      context.lineTo(cx, tip);
      context.closePath();
      context.fill();
    }
  }

  for (const fx of [x, x + w - frame]) drawEndFrame(context, rect, fx, frame, unit, fx === x);
  context.restore();
}

function drawEndFrame(context: Context2D, rect: Rect, fx: number, frame: number, unit: number, leftEnd: boolean): void {
  const { y, h } = rect;
  // The frames stand a little beyond the folds at top and bottom.
  context.fillStyle = linearGradient(context, fx, y, fx + frame, y, [
    [0, '#020202'],
    [0.5, '#262626'],
    [1, '#020202'],
  ]);
  context.fillRect(fx, y - 0.15 * unit, frame, h + 0.3 * unit);
  for (const at of [0.12, 0.5, 0.88]) drawScrew(context, fx + frame / 2, y + h * at, 0.09 * unit);

  const plateWidth = 0.55 * unit;
  const plateHeight = 1.5 * unit;
  const px = leftEnd ? fx + frame : fx - plateWidth;
  for (const py of [y, y + h - plateHeight]) {
    context.fillStyle = metalGradient(context, px, py, px + plateWidth, py);
    context.fillRect(px, py, plateWidth, plateHeight);
    context.fillStyle = 'rgba(0,0,0,0.35)';
    const groove = Math.max(0.75, 0.03 * unit);
    for (let k = 1; k <= 8; k++) context.fillRect(px, py + (plateHeight * k) / 9, plateWidth, groove);
  }
}

export function drawScrew(context: Context2D, x: number, y: number, radius: number): void {
  if (!(radius > 0)) return;
  context.fillStyle = metalGradient(context, x - radius, y - radius, x + radius, y + radius);
  context.beginPath();
  context.arc(x, y, radius, 0, 2 * Math.PI);
  context.fill();
  context.beginPath();
  context.moveTo(x - 0.6 * radius, y);
  context.lineTo(x + 0.6 * radius, y);
  context.lineWidth = 0.25 * radius;
  context.strokeStyle = 'rgba(0,0,0,0.6)';
  context.stroke();
}
