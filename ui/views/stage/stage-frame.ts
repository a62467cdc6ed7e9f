// One complete frame of the stage, for the screen or for a video: background, staff band,
// lanes, instrument, caption band and site line, later layers over earlier ones.
import { siteDomain } from '../../platform';
import { buttonStatesAt, modeAt, type HandModes } from '../../model/plan';
import { pixelRatioOf, type Context2D } from '../canvas';
import { drawInstrument } from '../instrument';
import { drawLanes } from '../lanes';
import { cachedLayer, copyLayer, type LayerCache } from '../layers';
import { drawNotation } from '../staff';
import {
  captionHeight,
  captionSize,
  clampZoomArea,
  lanesWindow,
  siteLineHeight,
  stageLayout,
  upcomingWindow,
  zoomTarget,
  type Caption,
  type FrameInput,
} from './stage-layout';

const textFamily = 'system-ui, -apple-system, sans-serif';

const backgroundCache: LayerCache = new WeakMap();
/** The background depends on the frame's size only: one record holds the screen's and the video's. */
const backgroundRecord = {};

export function drawBackground(context: Context2D, W: number, H: number): void {
  const ratio = pixelRatioOf(context);
  const region = { x: 0, y: 0, w: W, h: H };
  const layer = cachedLayer(backgroundCache, backgroundRecord, `${W}|${H}|${ratio}`, region, ratio, (c) =>
    paintBackground(c, W, H),
  );
  if (layer) copyLayer(context, layer, ratio);
  else paintBackground(context, W, H);
}

function paintBackground(context: Context2D, W: number, H: number): void {
  const o = Math.max(W, H);
  context.save();
  // A circle stretched to an ellipse of radii 0.75 W and 0.75 H.
  context.translate(W / 2, 0.4 * H);
  context.scale(W / o, H / o);
  const glow = context.createRadialGradient(0, 0, 0, 0, 0, 0.75 * o);
  glow.addColorStop(0, '#3a2a24');
  glow.addColorStop(0.55, '#1a1412');
  glow.addColorStop(1, '#0d0b0a');
  context.fillStyle = glow;
  context.fillRect(-o / 2, -0.4 * o, o, o);
  context.restore();
}

export function drawCaption(context: Context2D, W: number, compact: boolean, caption: Caption | undefined): void {
  const b = captionHeight(W, compact, caption);
  if (!caption || b === 0) return;
  const s = captionSize(W, compact);
  context.save();
  context.fillStyle = 'rgba(0, 0, 0, 0.55)';
  context.fillRect(0, 0, W, b);
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  if (caption.title !== '') {
    context.font = `600 ${s}px ${textFamily}`;
    context.fillStyle = '#f3ede4';
    context.fillText(caption.title, W / 2, caption.site !== '' ? 0.95 * s : b / 2);
  }
  if (caption.site !== '') {
    context.font = `${0.62 * s}px ${textFamily}`;
    context.fillStyle = 'rgba(243, 237, 228, 0.8)';
    context.fillText(caption.site, W / 2, caption.title !== '' ? 1.95 * s : b / 2);
  }
  context.restore();
}

export function drawSiteLine(context: Context2D, W: number, H: number, compact: boolean): void {
  const r = siteLineHeight(W, compact);
  context.save();
  context.font = `${0.5 * r}px ${textFamily}`;
  context.fillStyle = 'rgba(243, 237, 228, 0.7)';
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  context.fillText(siteDomain, W / 2, H - r / 2);
  context.restore();
}

/**
 * Draws the frame of size W × H at `position` with the left hand in `leftMode`. The caller
 * sets the context's transform to a pure scale first. A frame without area (a hidden
 * element) is not drawn.
 */
export function composeFrame(
  context: Context2D,
  W: number,
  H: number,
  position: number,
  leftMode: string,
  input: FrameInput,
): void {
  if (!(W > 0 && H > 0 && Number.isFinite(W) && Number.isFinite(H) && Number.isFinite(position))) return;
  const { doc, plan, notation, look } = input;
  const { instrument } = doc;
  drawBackground(context, W, H);
  const L = stageLayout(W, H, input);
  if (L.staffH > 0)
    drawNotation(
      context,
      notation,
      position,
      { x: 0, y: H - L.bottom - L.staffH, w: W, h: L.staffH },
      { hidden: look.hidden },
    );
  if (L.area && L.inst) {
    const firstLeft = instrument.leftHand.modes[0]?.id ?? '';
    const styles = {
      view: look.view,
      labels: look.labels,
      octaves: look.octaves,
      names: look.names,
      chords: look.chords,
    };
    if (look.lanes) {
      drawLanes(context, instrument, plan.presses, position, L.area, L.full, {
        ...styles,
        hidden: look.hidden,
        window: lanesWindow,
        maxPress: plan.maxPress,
        leftModeAt: (t) => modeAt(plan, t, firstLeft),
      });
    }
    const modes: HandModes | undefined = look.duplicates
      ? { R: instrument.rightHand.modes[0]?.id ?? '', L: leftMode }
      : undefined;
    const states = buttonStatesAt(plan, position, upcomingWindow, look.hidden, modes);
    if (!look.zoom) {
      drawInstrument(context, instrument, states, L.area, { ...styles, leftMode });
    } else {
      const area = L.area;
      // A stored area may be damaged (w ≤ 0, not a number): clamped, it still draws.
      const zoom = clampZoomArea(look.zoom, L.inst, area.w / area.h);
      context.save();
      context.beginPath();
      context.rect(area.x, area.y, area.w, area.h);
      context.clip();
      drawInstrument(context, instrument, states, zoomTarget(area, L.inst, zoom), { ...styles, leftMode, clip: area });
      context.restore();
    }
  }
  if (look.caption) drawCaption(context, W, input.compact, look.caption);
  if (input.link) drawSiteLine(context, W, H, input.compact);
}
