// One complete frame of the stage, for the screen or for a video: background, staff band,
// lanes, instrument, caption band and site line, later layers over earlier ones.
import { siteDomain } from '../../platform';
import type { ButtonState } from '../../model/button-states';
import { buttonStatesAt, modeAt, type HandModes } from '../../model/plan';
import { pixelRatioOf, type Context2D } from '../canvas';
import { drawInstrumentBoards, drawInstrumentStates, statesRegion } from '../instrument';
import { drawLanes, laneLayout, laneRegion } from '../lanes';
import { cachedLayer, copyLayer, type LayerCache } from '../layers';
import { drawNotation } from '../staff';
import type { Rect } from '../theme';
import {
  captionHeight,
  captionSize,
  clampZoomArea,
  frameDrawable,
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
 * A part of the frame that the screen keeps on a layer of its own: where it draws (nothing
 * outside), what tells its picture apart from the last one (beside the size and the look,
 * which every part shares) and how it is drawn.
 */
export interface FramePart {
  readonly name: string;
  readonly rect: Rect;
  readonly key: string;
  draw(context: Context2D): void;
  /** How a composed frame, drawn whole every time, draws the part, where not as `draw` does. */
  compose?(context: Context2D): void;
}

/**
 * The parts of the frame of size W × H at `position` with the left hand in `leftMode`, in
 * the order they are drawn: background, staff band, each hand's lane, the instrument's
 * boards, each hand's states, caption band, site line.
 */
export function frameParts(W: number, H: number, position: number, leftMode: string, input: FrameInput): FramePart[] {
  const { doc, plan, notation, look } = input;
  const { instrument } = doc;
  const L = stageLayout(W, H, input);
  const parts: FramePart[] = [
    // Its own canvas keeps the picture; a composed frame copies it from a kept one instead.
    {
      name: 'background',
      rect: { x: 0, y: 0, w: W, h: H },
      key: '',
      draw: (c) => paintBackground(c, W, H),
      compose: (c) => drawBackground(c, W, H),
    },
  ];
  if (L.staffH > 0) {
    const band = { x: 0, y: H - L.bottom - L.staffH, w: W, h: L.staffH };
    parts.push({
      name: 'staff',
      rect: band,
      key: String(position),
      draw: (c) => drawNotation(c, notation, position, band, { hidden: look.hidden }),
    });
  }
  if (L.area && L.inst) {
    const { area, full } = L;
    const firstLeft = instrument.leftHand.modes[0]?.id ?? '';
    const styles = {
      view: look.view,
      labels: look.labels,
      octaves: look.octaves,
      names: look.names,
      chords: look.chords,
    };
    if (look.lanes) {
      const options = {
        ...styles,
        hidden: look.hidden,
        window: lanesWindow,
        maxPress: plan.maxPress,
        leftModeAt: (t: number) => modeAt(plan, t, firstLeft),
      };
      for (const lane of laneLayout(instrument, area, full, look.view)) {
        if (look.hidden[lane.hand]) continue;
        parts.push({
          name: `lane ${lane.hand}`,
          rect: laneRegion(lane, full),
          key: String(position),
          draw: (c) => drawLanes(c, instrument, plan.presses, position, area, full, { ...options, only: lane.hand }),
        });
      }
    }
    const modes: HandModes | undefined = look.duplicates
      ? { R: instrument.rightHand.modes[0]?.id ?? '', L: leftMode }
      : undefined;
    const states = buttonStatesAt(plan, position, upcomingWindow, look.hidden, modes);
    // Zoomed, the instrument is drawn enlarged and cut to the area.
    const target = look.zoom ? zoomTarget(area, L.inst, clampZoomArea(look.zoom, L.inst, area.w / area.h)) : area;
    const options = { ...styles, leftMode, clip: look.zoom ? area : undefined };
    const clipped = (draw: (c: Context2D) => void) => (c: Context2D) => {
      if (!options.clip) {
        draw(c);
        return;
      }
      c.save();
      c.beginPath();
      c.rect(area.x, area.y, area.w, area.h);
      c.clip();
      draw(c);
      c.restore();
    };
    parts.push({
      name: 'instrument',
      rect: area,
      key: leftMode,
      draw: clipped((c) => drawInstrumentBoards(c, instrument, target, options)),
    });
    for (const hand of ['R', 'L'] as const) {
      const rect = statesRegion(instrument, hand, target, options);
      if (rect === null) continue;
      parts.push({
        name: `states ${hand}`,
        rect,
        key: `${leftMode}|${statesKey(states[hand])}`,
        draw: clipped((c) => drawInstrumentStates(c, instrument, hand, states[hand], target, options)),
      });
    }
  }
  if (look.caption && captionHeight(W, input.compact, look.caption) > 0) {
    const caption = look.caption;
    parts.push({
      name: 'caption',
      rect: { x: 0, y: 0, w: W, h: captionHeight(W, input.compact, caption) },
      key: '',
      draw: (c) => drawCaption(c, W, input.compact, caption),
    });
  }
  if (input.link) {
    const r = siteLineHeight(W, input.compact);
    parts.push({
      name: 'site line',
      rect: { x: 0, y: H - r, w: W, h: r },
      key: '',
      draw: (c) => drawSiteLine(c, W, H, input.compact),
    });
  }
  return parts;
}

/** The states of one hand as a text: the same text for the same picture. */
function statesKey(states: ReadonlyMap<string, ButtonState>): string {
  let key = '';
  for (const [id, state] of states) {
    const kind = 'active' in state ? 'a' : 'duplicate' in state ? 'd' : `u${state.upcoming}`;
    key += `${id}:${kind}:${state.finger}:${'fingerHidden' in state ? state.fingerHidden : ''};`;
  }
  return key;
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
  if (!frameDrawable(W, H, position)) return;
  for (const part of frameParts(W, H, position, leftMode, input)) (part.compose ?? part.draw)(context);
}
