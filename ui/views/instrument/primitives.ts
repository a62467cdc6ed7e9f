// The drawn parts of a hand: its board, round buttons, piano keys, labels and finger
// badges. Each routine draws one thing at a given place and size in logical pixels and
// leaves the context's state as it found it.
import { circlePath, clearShadow, linearGradient, setShadow } from '../canvas';
import type { Context2D } from '../canvas';
import type { BoardGeometry, KeyRect } from './geometry';
import { mixColour, roundRectPath } from '../theme';
import type { FaceColours, Theme } from '../theme';

export const labelFont = 'system-ui, -apple-system, sans-serif';
/** Smaller labels are not drawn: they could not be read. */
export const minLabelSize = 3;

export function drawBoard(context: Context2D, g: BoardGeometry, theme: Theme): void {
  const { x, y, w, h } = g.board;
  const u = g.unit;
  context.save();
  roundRectPath(context, x, y, w, h, 0.4 * u);
  context.fillStyle = linearGradient(context, x, y, x + w, y, [
    [0, theme.board[1]],
    [0.5, theme.board[0]],
    [1, theme.board[1]],
  ]);
  context.fill();
  context.save();
  context.clip();
  context.fillStyle = linearGradient(context, x, y, x, y + h, [
    [0, 'rgba(255,255,255,0.07)'],
    [0.08, 'rgba(255,255,255,0)'],
    [0.92, 'rgba(0,0,0,0)'],
    [1, 'rgba(0,0,0,0.3)'],
  ]);
  context.fillRect(x, y, w, h);
  context.restore();
  context.lineWidth = Math.max(1, 0.06 * u);
  context.strokeStyle = 'rgba(0,0,0,0.85)';
  context.stroke();
  const inset = 0.05 * u;
  roundRectPath(context, x + inset, y + inset, w - 2 * inset, h - 2 * inset, 0.36 * u);
  context.lineWidth = Math.max(0.75, 0.025 * u);
  context.strokeStyle = 'rgba(255,255,255,0.14)';
  context.stroke();
  context.restore();
}

/** A lit button glows in its colour; a resting one casts a drop shadow of some strength. */
export type ButtonLight = { glow: string } | { shadow: number };

export function drawRoundButton(
  context: Context2D,
  cx: number,
  cy: number,
  radius: number,
  [light, body, shade]: FaceColours,
  lighting: ButtonLight,
  sheen: boolean,
): void {
  const r = radius;
  context.save();
  if ('glow' in lighting) setShadow(context, lighting.glow, 1.2 * r, 0, 0);
  else setShadow(context, `rgba(0,0,0,${lighting.shadow})`, 0.45 * r, 0, 0.2 * r);
  const face = context.createRadialGradient(cx - 0.3 * r, cy - 0.35 * r, 0.05 * r, cx, cy, r);
  face.addColorStop(0, light);
  face.addColorStop(0.6, body);
  face.addColorStop(1, shade);
  context.fillStyle = face;
  circlePath(context, cx, cy, r);
  context.fill();
  clearShadow(context);

  if (sheen) {
    context.fillStyle = linearGradient(context, cx - r, cy - r, cx + r, cy + r, [
      [0, 'rgba(255,214,232,0.18)'],
      [0.5, 'rgba(255,255,255,0)'],
      [1, 'rgba(190,232,255,0.2)'],
    ]);
    context.fill();
  }
  context.lineWidth = Math.max(0.75, 0.07 * r);
  context.strokeStyle = 'rgba(0,0,0,0.6)';
  context.stroke();

  context.fillStyle = 'rgba(255,255,255,0.3)';
  context.beginPath();
  context.ellipse(cx - 0.18 * r, cy - 0.38 * r, 0.52 * r, 0.26 * r, -0.35, 0, 2 * Math.PI);
  context.fill();
  context.restore();
}

/** A piano key; with a colour it is lit and casts no shadow, a resting black key does. */
export function drawKey(context: Context2D, k: KeyRect, black: boolean, theme: Theme, colour: string | null): void {
  const back = k.front === k.x ? k.x + k.w : k.x;
  const stops: Array<[number, string]> = black
    ? colour === null
      ? [
          [0, theme.ebony[2]],
          [0.75, theme.ebony[1]],
          [1, theme.ebony[0]],
        ]
      : [
          [0, colour],
          [0.75, mixColour(colour, '#ffffff', 0.25)],
          [1, colour],
        ]
    : colour === null
      ? [
          [0, '#d8d3ca'],
          [0.15, theme.pearl[1]],
          [1, theme.pearl[0]],
        ]
      : [
          [0, mixColour(colour, '#000000', 0.15)],
          [0.15, colour],
          [1, mixColour(colour, '#ffffff', 0.35)],
        ];
  context.save();
  if (black && colour === null) setShadow(context, 'rgba(0,0,0,0.5)', 0.3 * k.h, 0, 0.12 * k.h);
  roundRectPath(context, k.x, k.y, k.w, k.h, Math.min(k.w, k.h) * (black ? 0.12 : 0.06));
  context.fillStyle = linearGradient(context, back, k.y, k.front, k.y, stops);
  context.fill();
  clearShadow(context);
  context.lineWidth = Math.max(0.75, 0.04 * k.h);
  context.strokeStyle = 'rgba(0,0,0,0.45)';
  context.stroke();
  if (black) {
    // A glint near the front end.
    const gx = k.front === k.x ? k.x + 0.05 * k.w : k.x + 0.75 * k.w;
    context.fillStyle = 'rgba(255,255,255,0.14)';
    context.fillRect(gx, k.y + 0.18 * k.h, 0.2 * k.w, 0.18 * k.h);
  }
  context.restore();
}

/** Fitting limits of a label: at most `maxWidth` wide and `maxHeight` high. */
export interface LabelBox {
  maxWidth: number;
  maxHeight: number;
}

/** Text centred at (x, y), shrunk to fit its box; nothing when it would be too small to read. */
export function drawLabel(
  context: Context2D,
  text: string,
  x: number,
  y: number,
  unit: number,
  colour: string,
  box: LabelBox = { maxWidth: 0.7 * unit, maxHeight: 0.7 * unit },
): void {
  if (text === '') return;
  context.save();
  let size = Math.min(0.34 * unit, box.maxHeight);
  context.font = `600 ${size}px ${labelFont}`;
  const width = context.measureText(text).width;
  if (width > box.maxWidth) {
    size *= box.maxWidth / width;
    context.font = `600 ${size}px ${labelFont}`;
  }
  if (!(size >= minLabelSize)) {
    context.restore();
    return;
  }
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  context.fillStyle = colour;
  context.fillText(text, x, y + 0.02 * unit);
  context.restore();
}

export function drawFingerBadge(
  context: Context2D,
  finger: number,
  colour: string,
  x: number,
  y: number,
  radius: number,
): void {
  const r = radius;
  context.save();
  circlePath(context, x, y, r);
  context.fillStyle = colour;
  context.fill();
  context.lineWidth = Math.max(1, 0.22 * r);
  context.strokeStyle = 'rgba(8,6,6,0.9)';
  context.stroke();
  context.font = `800 ${1.3 * r}px ${labelFont}`;
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  context.lineJoin = 'round';
  context.lineWidth = 0.28 * r;
  context.strokeStyle = 'rgba(8,6,6,0.65)';
  const text = String(finger);
  context.strokeText(text, x, y + 0.05 * r);
  context.fillStyle = '#ffffff';
  context.fillText(text, x, y + 0.05 * r);
  context.restore();
}

export function keyLabelBox(k: KeyRect, black: boolean, unit: number): LabelBox {
  return black ? { maxWidth: 0.9 * k.w, maxHeight: 0.8 * k.h } : { maxWidth: unit, maxHeight: 0.7 * k.h };
}
