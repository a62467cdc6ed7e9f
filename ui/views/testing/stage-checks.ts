// A composed stage frame measured by numbers: where each band and layer lands and in what
// colour, found with the layout's own geometry. Shared by the Chromium tests and the
// end-to-end tests in the program's own web view; runs in the page and answers plain JSON,
// the picture as a PNG data URL. Text is not compared (fonts differ between engines), only
// where it is bright.
import { buildPlan } from '../../model/plan';
import { readPiece } from '../../model/reader';
import { instrumentGeometry } from '../instrument';
import { laneLayout } from '../lanes';
import { loadMusicFont, musicFontUrl, staffExtents, staffFrame } from '../staff';
import { composeFrame, notationFor, stageLayout, type Look } from '../stage';
import { plainLook } from './looks';

export type RGB = [number, number, number];

/** What a frame's measurements and the layout's numbers say, in device pixels. */
export interface FrameAreas {
  png: string;
  width: number;
  height: number;
  /** Background colour where nothing else is drawn, and what the radial gradient gives there. */
  background: Array<{ at: [number, number]; got: RGB; want: RGB }>;
  /** Rows from the top darkened by the caption band, at a column of the left margin. */
  caption: { rows: number; want: number; darkened: RGB; plain: RGB } | null;
  /** The staff band's header colour half-way down its left edge. */
  staffBand: { header: RGB };
  /** Brightness at the y of each of the ten staff lines and half a space off, just left of the music. */
  staffLines: { lines: number[]; spaces: number[] };
  /** The playhead's colour where the layout puts it, and a space to its right. */
  playhead: { at: RGB; beside: RGB };
  /** The site line band: its background at the margin, the brightest text pixel at its centre and aside. */
  siteLine: { plain: RGB; want: RGB; centre: number; aside: number } | null;
  /**
   * Each lane just beyond its case: the least tinted of nine points down the case's height
   * (bars only add to the tint) and the background there, and a point above the case and
   * the background there.
   */
  lanes: Array<{ hand: string; tint: RGB; bare: RGB; above: RGB; aboveBare: RGB }>;
  /** The instrument's outer edges: the column (or row) where each case's black outline begins, and where the layout puts it. */
  edges: Array<{ edge: string; got: number; want: number }>;
}

const stops: Array<[number, RGB]> = [
  [0, [0x3a, 0x2a, 0x24]],
  [0.55, [0x1a, 0x14, 0x12]],
  [1, [0x0d, 0x0b, 0x0a]],
];

/** The background's colour at (x, y) of a W × H frame: the stretched radial gradient. */
function gradientAt(W: number, H: number, x: number, y: number): RGB {
  const t = Math.hypot((x - W / 2) / (0.75 * W), (y - 0.4 * H) / (0.75 * H));
  for (let i = 1; i < stops.length; i++) {
    const [t1, c1] = stops[i]!;
    const [t0, c0] = stops[i - 1]!;
    if (t <= t1) return c0.map((c, k) => Math.round(c + ((c1[k]! - c) * (t - t0)) / (t1 - t0))) as RGB;
  }
  return stops[stops.length - 1]![1];
}

const brightness = ([r, g, b]: RGB): number => 0.299 * r + 0.587 * g + 0.114 * b;

async function demo(url: string) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return readPiece(new Uint8Array(await response.arrayBuffer())).doc;
}

/**
 * Composes one frame of the demo at `url` four seconds in and measures it: a 960 × 540 video
 * frame at scale 2 with a caption and the site line, or a 1280 × 720 screen frame at scale 1.
 */
export async function frameAreas(url: string, kind: 'video' | 'screen'): Promise<FrameAreas> {
  const video = kind === 'video';
  const [W, H, scale] = video ? [960, 540, 2] : [1280, 720, 1];
  const doc = await demo(url);
  const plan = buildPlan(doc);
  await loadMusicFont(musicFontUrl);
  const look: Look = {
    ...plainLook,
    caption: video ? { title: 'Waltz in A', site: 'velmora.kestrune.com' } : undefined,
  };
  const input = { doc, plan, notation: notationFor(doc, 'file'), look, compact: false, link: video };
  const position = 4;
  const canvas = document.createElement('canvas');
  canvas.width = W * scale;
  canvas.height = H * scale;
  const context = canvas.getContext('2d', { willReadFrequently: true })!;
  context.setTransform(scale, 0, 0, scale, 0, 0);
  composeFrame(context, W, H, position, doc.instrument.leftHand.modes[0]?.id ?? '', input);
  context.setTransform(1, 0, 0, 1, 0, 0);

  const pixels = context.getImageData(0, 0, W * scale, H * scale).data;
  /** The pixel under logical (x, y). */
  const at = (x: number, y: number): RGB => {
    const i = (Math.floor(y * scale) * W * scale + Math.floor(x * scale)) * 4;
    return [pixels[i]!, pixels[i + 1]!, pixels[i + 2]!];
  };
  const device = (v: number): number => Math.round(v * scale);
  const L = stageLayout(W, H, input);

  // The left margin holds nothing but the background, from the caption band to the staff band.
  const background = [L.full.y + 0.25 * L.full.h, L.full.y + 0.75 * L.full.h].map((y) => ({
    at: [8, y] as [number, number],
    got: at(8, y),
    want: gradientAt(W, H, 8, y),
  }));
  if (!video) background.push({ at: [W / 2, 8], got: at(W / 2, 8), want: gradientAt(W, H, W / 2, 8) });

  let caption: FrameAreas['caption'] = null;
  if (video) {
    // Down the margin column until a pixel is as bright as the background there.
    let rows = 0;
    while (rows < H * scale && brightness(at(4, rows / scale)) < 0.8 * brightness(gradientAt(W, H, 4, rows / scale)))
      rows++;
    caption = { rows, want: device(L.full.y - 16), darkened: at(4, 10), plain: gradientAt(W, H, 4, 10) };
  }

  const band = { y: H - L.bottom - L.staffH, h: L.staffH };
  const staffBand = { header: at(1, band.y + band.h / 2) };

  const frame = staffFrame(
    input.notation,
    staffExtents(input.notation),
    { x: 0, y: band.y, w: W, h: band.h },
    input.notation.tempo.secondsToTick(position),
  )!;
  const column = frame.musicLeft - 0.25 * frame.space;
  const lineYs = (['R', 'L'] as const).flatMap((hand) =>
    [0, 1, 2, 3, 4].map((k) => frame.bottom[hand] - k * frame.space),
  );
  const staffLines = {
    lines: lineYs.map((y) => brightness(at(column, y))),
    spaces: lineYs.map((y) => brightness(at(column, y - frame.space / 2))),
  };
  const between = (frame.bottom.R + frame.bottom.L - 4 * frame.space) / 2;
  const playhead = {
    at: at(frame.playheadX, between),
    beside: at(frame.playheadX + frame.space, frame.trebleTop - 1.5 * frame.space),
  };

  let siteLine: FrameAreas['siteLine'] = null;
  if (video) {
    const y0 = H - L.bottom;
    const brightest = (x0: number, x1: number): number => {
      let most = 0;
      for (let x = x0; x < x1; x += 0.5)
        for (let y = y0 + 2; y < H - 2; y += 0.5) most = Math.max(most, brightness(at(x, y)));
      return most;
    };
    siteLine = {
      plain: at(4, H - L.bottom / 2),
      want: gradientAt(W, H, 4, H - L.bottom / 2),
      centre: brightest(W / 2 - 40, W / 2 + 40),
      aside: brightest(0.1 * W, 0.3 * W),
    };
  }

  const lanes = laneLayout(doc.instrument, L.area!, L.full, look.view).map((lane) => {
    const { caseRect } = lane;
    // Clear of the case's shadow.
    const x = lane.direction < 0 ? caseRect.x - 16 : caseRect.x + caseRect.w + 16;
    const channel = lane.hand === 'R' ? 2 : 0;
    const points = Array.from({ length: 9 }, (_, i) => caseRect.y + ((i + 0.5) * caseRect.h) / 9);
    const excess = (y: number): number => at(x, y)[channel] - gradientAt(W, H, x, y)[channel];
    const y = points.reduce((best, p) => (excess(p) < excess(best) ? p : best));
    return {
      hand: lane.hand,
      tint: at(x, y),
      bare: gradientAt(W, H, x, y),
      above: at(x, caseRect.y - 6),
      aboveBare: gradientAt(W, H, x, caseRect.y - 6),
    };
  });

  // The cases' black outline: the first nearly black pixel met coming in from 12 device
  // pixels outside each edge (the lanes and the background beside them are lighter).
  const outline = (want: number, inward: 1 | -1, sample: (v: number) => RGB): number => {
    const start = device(want) - 12 * inward;
    for (let d = start; Math.abs(d - start) <= 24; d += inward) if (brightness(sample((d + 0.5) / scale)) < 8) return d;
    return NaN;
  };
  const inst = L.inst!;
  const g = instrumentGeometry(doc.instrument.rightHand, doc.instrument.leftHand, L.area!, look.view)!;
  const middle = inst.y + inst.h / 2;
  const strip = (g.trebleCase.x + g.right.x) / 2;
  const edges = [
    { edge: 'left', got: outline(inst.x, 1, (x) => at(x, middle)), want: device(inst.x) },
    { edge: 'right', got: outline(inst.x + inst.w, -1, (x) => at(x, middle)) + 1, want: device(inst.x + inst.w) },
    { edge: 'top', got: outline(inst.y, 1, (y) => at(strip, y)), want: device(inst.y) },
    { edge: 'bottom', got: outline(inst.y + inst.h, -1, (y) => at(strip, y)) + 1, want: device(inst.y + inst.h) },
  ];

  return {
    png: canvas.toDataURL('image/png'),
    width: W * scale,
    height: H * scale,
    background,
    caption,
    staffBand,
    staffLines,
    playhead,
    siteLine,
    lanes,
    edges,
  };
}
