// Small pictures drawn once and stamped many times: a lit button with its glow, a finger
// badge. Where the canvas draws in software (as in the program's web view), a blurred glow
// or an outlined number costs far more to draw than to copy, and the same few appear on
// every frame. A stamp lands on the nearest device pixel, less than half a pixel from
// where it would have been drawn. The sprites live as long as the page: they depend on
// colours, sizes and texts only, never on a piece.
import { pixelRatioOf } from './canvas';
import type { Context2D } from './canvas';
import type { Surface } from './layers';

interface Sprite {
  surface: Surface;
  /** Half the surface's side in device pixels: where the picture's centre lies. */
  half: number;
}

const sprites = new Map<string, Sprite>();
/**
 * A layout and pixel ratio use a few hundred (labels of every pitch, badges of every finger
 * and colour, lit buttons), a recording doubles that; past this many the oldest go first.
 */
const maxSprites = 2048;

/** How many sprites were drawn over the whole run (a steady frame draws none). */
export const spriteStats = { made: 0 };

function makeSprite(half: number, ratio: number, draw: (context: Context2D) => void): Sprite | null {
  const side = 2 * half;
  const surface: Surface =
    typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(side, side) : document.createElement('canvas');
  surface.width = side;
  surface.height = side;
  const context = surface.getContext('2d');
  if (context === null) return null;
  // Logical (0, 0) is the surface's centre.
  context.setTransform(ratio, 0, 0, ratio, half, half);
  draw(context);
  return { surface, half };
}

/**
 * Draws the picture that `draw` makes around (0, 0), centred at (x, y), from a copy kept
 * under `key` (which must name everything that shapes the picture). `reach` bounds the
 * picture's extent from its centre in logical pixels, shadows included. A caller that
 * stamps many pictures passes the context's pixel ratio, which is dear to read back.
 */
export function drawSprite(
  context: Context2D,
  key: string,
  x: number,
  y: number,
  reach: number,
  draw: (context: Context2D) => void,
  ratio = pixelRatioOf(context),
): void {
  const fullKey = `${key}|${ratio}`;
  let sprite = sprites.get(fullKey);
  if (sprite === undefined) {
    if (sprites.size >= maxSprites) sprites.delete(sprites.keys().next().value!);
    const made = makeSprite(Math.max(1, Math.ceil(reach * ratio) + 1), ratio, draw);
    if (made === null) return;
    spriteStats.made++;
    sprites.set(fullKey, (sprite = made));
  }
  const left = Math.round(x * ratio) - sprite.half;
  const top = Math.round(y * ratio) - sprite.half;
  const side = (2 * sprite.half) / ratio;
  context.drawImage(sprite.surface, left / ratio, top / ratio, side, side);
}
