// The stage on screen as a stack of canvases, one per part of the frame, each covering only
// its part. The web view repaints a canvas only where it was drawn on, so a part that did not
// change costs nothing, and one that did costs its own area rather than the whole stage's.
import type { Rect } from '../theme';
import type { FramePart } from './stage-frame';

/** A part's canvas in device pixels: its corner moved out to a whole pixel, its size rounded up. */
export interface DeviceBox {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

export function deviceBox(rect: Rect, ratio: number): DeviceBox {
  const left = Math.floor(rect.x * ratio);
  const top = Math.floor(rect.y * ratio);
  return {
    left,
    top,
    width: Math.max(1, Math.ceil((rect.x + rect.w) * ratio) - left),
    height: Math.max(1, Math.ceil((rect.y + rect.h) * ratio) - top),
  };
}

interface Layer {
  readonly canvas: HTMLCanvasElement;
  key: string;
  box: DeviceBox | undefined;
}

export class ScreenLayers {
  private readonly layers = new Map<string, Layer>();

  /** `make` adds a canvas to the stage; later canvases lie over earlier ones. */
  constructor(private readonly make: () => HTMLCanvasElement) {}

  /**
   * Draws each part whose picture changed on its canvas, at the pixel ratio; `shared` is what
   * all parts depend on (size and look). Canvases of parts not in `parts` are hidden, and give
   * up their pixels until their part comes back.
   */
  draw(parts: readonly FramePart[], ratio: number, shared: string): void {
    const shown = new Set<string>();
    for (const [index, part] of parts.entries()) {
      shown.add(part.name);
      const layer = this.layer(part.name);
      const { canvas } = layer;
      const order = String(index);
      if (canvas.style.zIndex !== order) canvas.style.zIndex = order;
      if (canvas.style.display === 'none') canvas.style.display = '';
      const key = `${shared}|${part.key}`;
      if (key === layer.key) continue;
      layer.key = key;
      const box = deviceBox(part.rect, ratio);
      const context = canvas.getContext('2d');
      if (!context) continue;
      if (!sameBox(box, layer.box)) {
        layer.box = box;
        // Setting the size clears the canvas.
        canvas.width = box.width;
        canvas.height = box.height;
        Object.assign(canvas.style, {
          left: `${box.left / ratio}px`,
          top: `${box.top / ratio}px`,
          width: `${box.width / ratio}px`,
          height: `${box.height / ratio}px`,
        });
      } else {
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.clearRect(0, 0, box.width, box.height);
      }
      context.setTransform(ratio, 0, 0, ratio, -box.left, -box.top);
      part.draw(context);
    }
    for (const [name, layer] of this.layers) {
      if (shown.has(name) || layer.canvas.style.display === 'none') continue;
      layer.canvas.style.display = 'none';
      layer.canvas.width = 0;
      layer.canvas.height = 0;
      layer.key = '';
      layer.box = undefined;
    }
  }

  /** The next draw redraws every part. */
  invalidate(): void {
    for (const layer of this.layers.values()) layer.key = '';
  }

  private layer(name: string): Layer {
    let layer = this.layers.get(name);
    if (layer === undefined) {
      layer = { canvas: this.make(), key: '', box: undefined };
      this.layers.set(name, layer);
    }
    return layer;
  }
}

function sameBox(a: DeviceBox, b: DeviceBox | undefined): boolean {
  return b !== undefined && a.left === b.left && a.top === b.top && a.width === b.width && a.height === b.height;
}
