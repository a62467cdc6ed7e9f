// Offscreen pictures of what does not change from frame to frame (the instrument's body,
// each hand's board with its buttons and labels). Each picture hangs on the record it
// shows, so a new piece starts afresh and a dropped record takes its pictures with it.
// A record holds at most two: one for the screen and one for a recording, which differ in
// size and pixel ratio and are both drawn every frame while recording.
import type { Context2D } from './canvas';
import type { Rect } from './theme';

export type Surface = OffscreenCanvas | HTMLCanvasElement;

/**
 * A cached picture and where its top-left corner lies in logical pixels. The corner is the
 * region's, moved out to a whole device pixel, so the picture is copied back pixel for pixel
 * rather than resampled (which would blur every edge in it).
 */
export interface Layer {
  surface: Surface;
  x: number;
  y: number;
}

interface Entry {
  key: string;
  layer: Layer;
}

/** Pictures per record, oldest first; a lookup does not reorder them. */
export type LayerCache = WeakMap<object, Entry[]>;

const entriesPerRecord = 2;

/** How many surfaces were made and how many pictures drawn into them, over the whole run. */
export const layerStats = { surfaces: 0, drawn: 0 };

export function newSurface(): Surface {
  layerStats.surfaces++;
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(1, 1);
  return document.createElement('canvas');
}

/**
 * The picture of `record` for `key`, drawn by `draw` on a miss. The surface covers `region`
 * at the pixel ratio, and `draw` works in the frame's own logical coordinates. None when the
 * surface cannot be drawn on.
 */
export function cachedLayer(
  cache: LayerCache,
  record: object,
  key: string,
  region: Rect,
  ratio: number,
  draw: (context: Context2D) => void,
): Layer | null {
  let entries = cache.get(record);
  if (entries === undefined) {
    entries = [];
    cache.set(record, entries);
  }
  const hit = entries.find((e) => e.key === key);
  if (hit !== undefined) return hit.layer;

  const surface = entries.length >= entriesPerRecord ? entries.shift()!.layer.surface : newSurface();
  const left = Math.floor(region.x * ratio);
  const top = Math.floor(region.y * ratio);
  // Setting the size clears the surface and resets its context.
  surface.width = Math.max(1, Math.ceil((region.x + region.w) * ratio) - left);
  surface.height = Math.max(1, Math.ceil((region.y + region.h) * ratio) - top);
  const context = surface.getContext('2d');
  if (context === null) return null;
  context.setTransform(ratio, 0, 0, ratio, -left, -top);
  draw(context);
  layerStats.drawn++;
  const layer = { surface, x: left / ratio, y: top / ratio };
  entries.push({ key, layer });
  return layer;
}

/** Copies a picture made by `cachedLayer` back to where it was drawn. */
export function copyLayer(context: Context2D, layer: Layer, ratio: number): void {
  context.drawImage(layer.surface, layer.x, layer.y, layer.surface.width / ratio, layer.surface.height / ratio);
}

/** Copies the part of a picture that lies in `rect`, widened to whole device pixels. */
export function copyLayerPart(context: Context2D, layer: Layer, ratio: number, rect: Rect): void {
  const { surface } = layer;
  const left = Math.round(layer.x * ratio);
  const top = Math.round(layer.y * ratio);
  const x0 = Math.max(0, Math.floor(rect.x * ratio) - left);
  const y0 = Math.max(0, Math.floor(rect.y * ratio) - top);
  const x1 = Math.min(surface.width, Math.ceil((rect.x + rect.w) * ratio) - left);
  const y1 = Math.min(surface.height, Math.ceil((rect.y + rect.h) * ratio) - top);
  if (!(x1 > x0 && y1 > y0)) return;
  const [w, h] = [x1 - x0, y1 - y0];
  context.drawImage(surface, x0, y0, w, h, (left + x0) / ratio, (top + y0) / ratio, w / ratio, h / ratio);
}

/** A cache key of numbers and names, compared exactly. */
export function layerKey(parts: ReadonlyArray<number | string | boolean>): string {
  return parts.join('|');
}
