// Small helpers over the 2D drawing context shared by the views. Views draw in logical
// pixels on a context whose transform is a pure scale (the device pixel ratio on screen,
// 2 on the video canvas); the ratio is read back from that transform.

/** A 2D context of an on-screen or an offscreen canvas. */
export type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/** The context's horizontal scale: its pixel ratio (1 when the transform has none). */
export function pixelRatioOf(context: Context2D): number {
  const m = context.getTransform();
  const ratio = Math.hypot(m.a, m.b);
  return ratio > 0 && Number.isFinite(ratio) ? ratio : 1;
}

/**
 * Sets a shadow given in the drawing's logical units. The canvas applies shadow blur and
 * offsets in device pixels, untouched by the transform; they are carried through it here
 * so a shadow looks the same at every pixel ratio and turns with a turned picture.
 */
export function setShadow(context: Context2D, colour: string, blur: number, offsetX: number, offsetY: number): void {
  const m = context.getTransform();
  context.shadowColor = colour;
  context.shadowBlur = blur * Math.hypot(m.a, m.b);
  context.shadowOffsetX = m.a * offsetX + m.c * offsetY;
  context.shadowOffsetY = m.b * offsetX + m.d * offsetY;
}

export function clearShadow(context: Context2D): void {
  context.shadowColor = 'rgba(0,0,0,0)';
  context.shadowBlur = 0;
  context.shadowOffsetX = 0;
  context.shadowOffsetY = 0;
}

export function circlePath(context: Context2D, x: number, y: number, radius: number): void {
  context.beginPath();
  context.arc(x, y, Math.max(0, radius), 0, 2 * Math.PI);
}

/** A linear gradient with its colour stops. */
export function linearGradient(
  context: Context2D,
  x0: number,
  y0: number,
  x1: number,
  y1: number,
  stops: ReadonlyArray<readonly [offset: number, colour: string]>,
): CanvasGradient {
  const gradient = context.createLinearGradient(x0, y0, x1, y1);
  for (const [offset, colour] of stops) gradient.addColorStop(offset, colour);
  return gradient;
}

const widths = new Map<string, number>();

/**
 * The width of `text` set in `font`, kept: the same few labels recur on every frame, and
 * measuring (or setting the font to measure) costs more than the lookup.
 */
export function textWidth(context: Context2D, font: string, text: string): number {
  const key = `${font}|${text}`;
  let width = widths.get(key);
  if (width === undefined) {
    if (widths.size >= 4096) widths.clear();
    const kept = context.font;
    if (kept !== font) context.font = font;
    width = context.measureText(text).width;
    if (kept !== font) context.font = kept;
    widths.set(key, width);
  }
  return width;
}
