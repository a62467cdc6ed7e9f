// Colours of the drawn instrument and the few drawing helpers every view shares. The
// staff takes its finger and hand colours from here too, so a finger has one colour
// wherever it is shown.

/** A rectangle in logical pixels (CSS pixels on screen, half-pixels of the video canvas). */
export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Three shades of a button or key face: [light, body, shade]. */
export type FaceColours = readonly [light: string, body: string, shade: string];

export interface Theme {
  /** Board wood: [centre, edges]. */
  readonly board: readonly [centre: string, edges: string];
  /** Light round buttons and white keys. */
  readonly pearl: FaceColours;
  /** Dark round buttons and black keys. */
  readonly ebony: FaceColours;
  readonly textOnPearl: string;
  readonly textOnEbony: string;
  /** Ring of a guide button on pearl. */
  readonly marker: string;
  /** Colours of fingers 1 to 5. */
  readonly fingers: readonly [string, string, string, string, string];
  /** Colour of a press that has no finger. */
  readonly hand: string;
}

/** One theme serves both the button and the piano family. */
export const theme: Theme = {
  board: ['#2a2725', '#0c0b0a'],
  pearl: ['#ffffff', '#ece6da', '#9f988b'],
  ebony: ['#6e6e6e', '#1d1d1d', '#000000'],
  textOnPearl: '#3b352d',
  textOnEbony: '#ece7dd',
  marker: '#8a8175',
  fingers: ['#a374e0', '#3d8fe0', '#24b07a', '#f0a020', '#e5484d'],
  hand: '#e5484d',
};

export interface Palette {
  readonly light: string;
  readonly mid: string;
  readonly dark: string;
}

/** Case bodies and their base. */
export const caseColours: Palette = { light: '#2b2a29', mid: '#121111', dark: '#030303' };

/** Screws, bellows corner pieces and plates. */
export const metalColours: Palette = { light: '#fbfbfb', mid: '#a9a9a9', dark: '#5c5c5c' };

/**
 * The colour of a finger: fingers 1 to 5 have their own, higher numbers wrap round, and a
 * press without a finger (none, 0, or anything that is not a positive whole number) takes
 * the hand's colour.
 */
export function fingerColour(finger: number | null | undefined, colours: Theme = theme): string {
  if (typeof finger !== 'number' || !Number.isInteger(finger) || finger < 1) return colours.hand;
  return colours.fingers[(finger - 1) % colours.fingers.length] ?? colours.hand;
}

function channels(colour: string): [number, number, number] {
  const value = Number.parseInt(colour.slice(1, 7), 16);
  return [(value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff];
}

/** `from` moved towards `to` by t (0 to 1), both as "#rrggbb"; the result as "rgb(r,g,b)". */
export function mixColour(from: string, to: string, t: number): string {
  const a = channels(from);
  const b = channels(to);
  // Halves round up.
  const mixed = a.map((channel, i) => Math.floor(channel + (b[i]! - channel) * t + 0.5));
  return `rgb(${mixed.join(',')})`;
}

/**
 * Starts a new path: a rectangle with rounded corners, clockwise from the top edge. The radius
 * is clamped to half the shorter side, where corner arcs still meet; a larger one would make
 * the arcs overshoot and the path fold over itself.
 */
export function roundRectPath(
  context: CanvasPath & Pick<CanvasRenderingContext2D, 'beginPath'>,
  x: number,
  y: number,
  w: number,
  h: number,
  radius: number,
): void {
  const r = radius > 0 ? Math.min(radius, Math.abs(w) / 2, Math.abs(h) / 2) : 0;
  context.beginPath();
  context.moveTo(x + r, y);
  context.arcTo(x + w, y, x + w, y + h, r);
  context.arcTo(x + w, y + h, x, y + h, r);
  context.arcTo(x, y + h, x, y, r);
  context.arcTo(x, y, x + w, y, r);
  context.closePath();
}
