// Scenes of the drawn instrument and the lanes in a real canvas, and what is measured in
// each: shared by the Chromium tests and the end-to-end tests in the program's own web
// view. Runs in the page; every result is plain JSON, pictures as PNG data URLs. Positions
// are computed with the views' own geometry, so the checks read pixels where things must be.
import { buildPlan } from '../../model/plan';
import { buttonStatesAt } from '../../model/button-states';
import type { ButtonState, ButtonStates } from '../../model/button-states';
import { builtInInstruments } from '../../model/builtins';
import type { BuiltInId } from '../../model/builtins';
import { modeAt } from '../../model/plan';
import type { Press } from '../../model/plan';
import { randomPiece } from '../../model/testing/pieces';
import type { Instrument } from '../../model/types';
import {
  bodyLayer,
  boardGeometry,
  handFlip,
  instrumentGeometry,
  keyRect,
  type View,
  drawInstrument,
  type InstrumentDrawOptions,
} from '../instrument';
import { barSpan, laneLayout, drawLanes, type LaneOptions } from '../lanes';
import { layerStats } from '../layers';
import type { Layer } from '../layers';
import type { Rect } from '../theme';

export type RGBA = [number, number, number, number];

const background = '#121110';
const stage: Rect = { x: 0, y: 0, w: 1000, h: 600 };

interface Frame {
  canvas: HTMLCanvasElement;
  context: CanvasRenderingContext2D;
  ratio: number;
}

/** A canvas of `w` × `h` logical pixels at the ratio, filled with the stage background. */
function frame(w: number, h: number, ratio: number): Frame {
  const canvas = document.createElement('canvas');
  canvas.width = Math.ceil(w * ratio);
  canvas.height = Math.ceil(h * ratio);
  const context = canvas.getContext('2d')!;
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.fillStyle = background;
  context.fillRect(0, 0, w, h);
  return { canvas, context, ratio };
}

/** The device pixel under a logical point. */
function pixel(f: Frame, x: number, y: number): RGBA {
  const d = f.context.getImageData(Math.floor(x * f.ratio), Math.floor(y * f.ratio), 1, 1).data;
  return [d[0]!, d[1]!, d[2]!, d[3]!];
}

const options = (extra: Partial<InstrumentDrawOptions> = {}): InstrumentDrawOptions => ({
  labels: 'none',
  octaves: 'scientific',
  names: 'letters',
  chords: 'standard',
  view: 'front',
  leftMode: 'ready',
  ...extra,
});

const states = (R: Record<string, ButtonState> = {}, L: Record<string, ButtonState> = {}): ButtonStates => ({
  R: new Map(Object.entries(R)),
  L: new Map(Object.entries(L)),
});

const active = (finger: number | null): ButtonState => ({ active: true, finger, fingerHidden: false });
const upcoming = (u: number, finger: number | null): ButtonState => ({ upcoming: u, finger, fingerHidden: false });

function drawn(
  instrument: Instrument,
  s: ButtonStates | null,
  extra: Partial<InstrumentDrawOptions> = {},
  ratio = 1,
): Frame {
  const f = frame(stage.w, stage.h, ratio);
  drawInstrument(f.context, instrument, s, stage, options(extra));
  return f;
}

function centreOf(instrument: Instrument, hand: 'R' | 'L', id: string, view: View = 'front') {
  const g = instrumentGeometry(instrument.rightHand, instrument.leftHand, stage, view)!;
  const record = hand === 'R' ? instrument.rightHand : instrument.leftHand;
  const board = boardGeometry(record, hand === 'R' ? g.right : g.left, handFlip(hand, view))!;
  const button = record.buttons.find((b) => b.id === id)!;
  return { ...board.project(button), unit: g.unit, board, button };
}

/**
 * An active button (finger 2) and two upcoming ones (finger 3, strengths 0.2 and 0.9) on the
 * B-griff accordion at ratio 2: the lit face below its centre, and the upcoming rings at
 * their radius, each beside the same pixel of the frame without states.
 */
export function buttonStates() {
  const b = builtInInstruments['button-accordion-b']();
  const ids = { active: 'R-r3-c10', faint: 'R-r3-c12', strong: 'R-r3-c14' };
  const lit = drawn(
    b,
    states({ [ids.active]: active(2), [ids.faint]: upcoming(0.2, 3), [ids.strong]: upcoming(0.9, 3) }),
    {},
    2,
  );
  const plain = drawn(b, null, {}, 2);
  const at = (id: string, dx: number, dy: number) => {
    const c = centreOf(b, 'R', id);
    const r = 0.42 * c.unit;
    return { lit: pixel(lit, c.cx + dx * r, c.cy + dy * r), plain: pixel(plain, c.cx + dx * r, c.cy + dy * r) };
  };
  return {
    face: at(ids.active, 0, 0.35),
    faintRing: [at(ids.faint, 1.12, 0), at(ids.faint, -1.12, 0)],
    strongRing: [at(ids.strong, 1.12, 0), at(ids.strong, -1.12, 0)],
  };
}

/**
 * An active white key (C4, finger 1) under its black neighbour C♯4 on the piano accordion:
 * the white key's free part, and the black key's middle, lit and plain.
 */
export function pianoKeys() {
  const p = builtInInstruments['piano-accordion']();
  const lit = drawn(p, states({ 'R-k60': active(1) }));
  const plain = drawn(p, null);
  const place = (id: string, along: number) => {
    const c = centreOf(p, 'R', id);
    const flip = handFlip('R', 'front');
    const k = keyRect(c.board, c.button, c.cy, flip);
    // `along` runs from the back (0) to the free end (1).
    const x = k.front === k.x ? k.x + k.w * (1 - along) : k.x + k.w * along;
    return { lit: pixel(lit, x, c.cy), plain: pixel(plain, x, c.cy) };
  };
  return { white: place('R-k60', 0.72), black: place('R-k61', 0.3), blackBack: place('R-k61', 0.1) };
}

/**
 * How two pictures differ: the mean difference per byte, the largest, and the share of
 * pixels that differ by more than 24 in some channel (edges rasterised a little apart
 * give a few; a shape out of place gives many).
 */
function compare(a: Uint8ClampedArray, b: Uint8ClampedArray, index: (i: number) => number = (i) => i) {
  let maxDiff = 0;
  let sum = 0;
  let outliers = 0;
  for (let p = 0; p < a.length; p += 4) {
    let worst = 0;
    for (let c = 0; c < 4; c++) {
      const diff = Math.abs(a[p + c]! - b[index(p) + c]!);
      sum += diff;
      worst = Math.max(worst, diff);
    }
    maxDiff = Math.max(maxDiff, worst);
    if (worst > 24) outliers++;
  }
  return { maxDiff, meanDiff: sum / a.length, outliers: outliers / (a.length / 4) };
}

function surfacePixels({ surface }: Layer): Uint8ClampedArray {
  const context = surface.getContext('2d')!;
  return context.getImageData(0, 0, surface.width, surface.height).data;
}

/** The body seen by the player against the front body turned through 180°, pixel by pixel. */
export function playerTurn(id: BuiltInId) {
  const instrument = builtInInstruments[id]();
  const front = surfacePixels(bodyLayer(instrument, stage, 'front', 1, stage)!);
  const player = surfacePixels(bodyLayer(instrument, stage, 'player', 1, stage)!);
  const total = stage.w * stage.h * 4;
  let painted = 0;
  for (let i = 3; i < total; i += 4) if (front[i]! > 0) painted++;
  // Pixel (x, y) of one is pixel (w − 1 − x, h − 1 − y) of the other: the pixels in reverse order.
  return { ...compare(front, player, (p) => total - 4 - p), painted: painted / (stage.w * stage.h) };
}

/** A clipped frame against the same part of the whole frame, states included. */
export function clippedPart(id: BuiltInId, clip: Rect, ratio: number) {
  const instrument = builtInInstruments[id]();
  const hand = instrument.rightHand;
  const lit = states(
    Object.fromEntries(hand.buttons.slice(0, 40).map((b, i) => [b.id, i % 2 ? active(i % 6) : upcoming(0.5, i % 6)])),
  );
  const whole = drawn(instrument, lit, { labels: 'note' }, ratio);
  const part = frame(stage.w, stage.h, ratio);
  drawInstrument(part.context, instrument, lit, stage, options({ labels: 'note', clip }));
  // Compare inside the clip, two device pixels in from its edges; outside it nothing is drawn.
  const x0 = Math.ceil(clip.x * ratio) + 2;
  const y0 = Math.ceil(clip.y * ratio) + 2;
  const w = Math.floor((clip.x + clip.w) * ratio) - 2 - x0;
  const h = Math.floor((clip.y + clip.h) * ratio) - 2 - y0;
  const a = whole.context.getImageData(x0, y0, w, h).data;
  const b = part.context.getImageData(x0, y0, w, h).data;
  const outside = pixel(part, clip.x + clip.w + 5, clip.y + clip.h / 2);
  const varied = new Set<number>();
  for (let i = 0; i < a.length; i += 4 * 97) varied.add(a[i]! * 65536 + a[i + 1]! * 256 + a[i + 2]!);
  return { ...compare(a, b), outside, colours: varied.size };
}

/** Layers drawn and surfaces made while frames (lanes, then the instrument) are drawn for the screen and a recording. */
export function layerCounts(id: BuiltInId) {
  const instrument = builtInInstruments[id]();
  const plan = buildPlan(randomPiece(7, { pressesPerHand: 200, instrument: id, chord: 2 }));
  const screen = frame(1280, 720, 1);
  const video = frame(960, 540, 2);
  const start = { drawn: layerStats.drawn, surfaces: layerStats.surfaces };
  const since = () => ({ drawn: layerStats.drawn - start.drawn, surfaces: layerStats.surfaces - start.surfaces });
  const draw = (f: Frame, t: number, extra: Partial<InstrumentDrawOptions> = {}) => {
    const s = buttonStatesAt(plan, t, 1, { R: false, L: false }, { R: 'main', L: 'ready' });
    const w = f.canvas.width / f.ratio;
    const h = f.canvas.height / f.ratio;
    const full = { x: 0, y: 0, w, h };
    const area = { x: 0, y: 0.25 * h, w, h: 0.75 * h };
    const drawOptions = options(extra);
    drawLanes(f.context, instrument, plan.presses, t, area, full, {
      ...drawOptions,
      hidden: { R: false, L: false },
      window: 3,
      maxPress: plan.maxPress,
      leftModeAt: () => drawOptions.leftMode,
    });
    drawInstrument(f.context, instrument, s, area, drawOptions);
  };
  draw(screen, 0);
  const afterScreen = since();
  draw(screen, 0);
  const afterSameFrame = since();
  draw(video, 0);
  const afterVideo = since();
  for (let i = 0; i < 1000; i++) draw(i % 2 ? video : screen, i * 0.05);
  const afterSteady = since();
  draw(screen, 0, { leftMode: 'selective' });
  const afterModeChange = since();
  // A third size: the oldest picture of each record gives up its surface.
  draw(frame(1100, 700, 1), 0);
  const afterThirdSize = since();
  return { afterScreen, afterSameFrame, afterVideo, afterSteady, afterModeChange, afterThirdSize };
}

/** Lane bars at their computed places on the B-griff accordion in {0, 0, 1000, 600}. */
export function laneBars() {
  const b = builtInInstruments['button-accordion-b']();
  const at = (button: string, hand: 'R' | 'L', start: number, end: number): Press => ({
    id: `${button}@${start}`,
    hand,
    button,
    finger: 2,
    fingerHidden: false,
    pitches: [],
    start,
    end,
  });
  // Sorted by start, as a plan's presses are.
  const presses = [
    at('R-r3-c10', 'R', -0.8, -0.1),
    at('L-r2-c10', 'L', 0, 1),
    at('R-r3-c14', 'R', 1, 2),
    at('R-r3-c16', 'R', 1, 1.001),
    at('R-r9-c99', 'R', 1, 2),
  ];
  const laneOptions: LaneOptions = {
    view: 'front',
    labels: 'none',
    octaves: 'scientific',
    hidden: { R: false, L: false },
    window: 3,
    maxPress: 1,
    leftModeAt: () => 'ready',
  };
  const withBars = frame(stage.w, stage.h, 1);
  drawLanes(withBars.context, b, presses, 0, stage, stage, laneOptions);
  const empty = frame(stage.w, stage.h, 1);
  drawLanes(empty.context, b, [], 0, stage, stage, laneOptions);
  const leftHidden = frame(stage.w, stage.h, 1);
  drawLanes(leftHidden.context, b, presses, 0, stage, stage, { ...laneOptions, hidden: { R: false, L: true } });
  const [right, left] = laneLayout(b, stage, stage, 'front');
  const sample = (hand: 'R' | 'L', id: string, start: number, end: number, where: number) => {
    const lane = hand === 'R' ? right! : left!;
    const span = barSpan(lane, 3, start, end, 0);
    const y = centreOf(b, hand, id).cy;
    const x = span.x + span.length * where;
    return {
      bars: pixel(withBars, x, y),
      empty: pixel(empty, x, y),
      leftHidden: pixel(leftHidden, x, y),
      x,
      length: span.length,
    };
  };
  return {
    waiting: sample('R', 'R-r3-c14', 1, 2, 0.5),
    short: sample('R', 'R-r3-c16', 1, 1.001, 0.5),
    sounding: sample('L', 'L-r2-c10', 0, 1, 0.5),
    // Where an ended press would lie had it not ended.
    ended: sample('R', 'R-r3-c10', 0, 0.7, 0.5),
  };
}

/** Non-finite numbers handed to any 2D context while `run` draws, and what it threw. */
function watchNumbers(run: () => void): { errors: string[]; nonFinite: string[] } {
  const errors: string[] = [];
  const nonFinite: string[] = [];
  const methods = [
    'arc',
    'arcTo',
    'moveTo',
    'lineTo',
    'rect',
    'fillRect',
    'strokeRect',
    'clearRect',
    'ellipse',
    'createLinearGradient',
    'createRadialGradient',
    'drawImage',
    'fillText',
    'strokeText',
    'setTransform',
    'transform',
    'translate',
    'scale',
    'setLineDash',
    'getImageData',
  ];
  const prototypes = [
    CanvasRenderingContext2D.prototype,
    ...(typeof OffscreenCanvasRenderingContext2D === 'function' ? [OffscreenCanvasRenderingContext2D.prototype] : []),
  ];
  const restore: Array<() => void> = [];
  for (const proto of prototypes) {
    const table = proto as unknown as Record<string, (...args: unknown[]) => unknown>;
    for (const name of methods) {
      const original = table[name];
      if (typeof original !== 'function') continue;
      table[name] = function (this: unknown, ...args: unknown[]) {
        const flat = args.flatMap((a) => (Array.isArray(a) ? a : [a]));
        if (flat.some((a) => typeof a === 'number' && !Number.isFinite(a)))
          nonFinite.push(`${name}(${flat.map(String).join(', ')})`);
        return original.apply(this, args);
      };
      restore.push(() => (table[name] = original));
    }
  }
  try {
    run();
  } catch (error) {
    errors.push(String(error instanceof Error ? (error.stack ?? error.message) : error));
  } finally {
    for (const undo of restore) undo();
  }
  return { errors, nonFinite: nonFinite.slice(0, 20) };
}

/** Damaged instruments, stray settings and odd states and presses, each drawn on its own. */
export function badInput() {
  const b = builtInInstruments['button-accordion-b']();
  const p = builtInInstruments['piano-accordion']();
  const withHand = (i: Instrument, side: 'rightHand' | 'leftHand', change: object): Instrument => ({
    ...i,
    [side]: { ...i[side], ...change },
  });
  const shifted = (i: Instrument, x: unknown): Instrument =>
    withHand(i, 'rightHand', {
      buttons: i.rightHand.buttons.map((button, n) => (n === 3 ? { ...button, x } : button)),
    });
  const instruments: Array<[string, Instrument]> = [
    ['built-in', b],
    ['piano', p],
    ['no right buttons', withHand(b, 'rightHand', { buttons: [] })],
    ['no left buttons', withHand(p, 'leftHand', { buttons: [] })],
    ['x NaN', shifted(b, Number.NaN)],
    ['x text', shifted(p, '3')],
    ['x missing', shifted(b, undefined)],
    ['no modes', withHand(b, 'leftHand', { modes: [] })],
    [
      'empty sounds',
      withHand(b, 'rightHand', {
        modes: [
          {
            id: 'main',
            name: {},
            map: {
              'R-r1-c0': { pitches: [], match: 'exact', role: 'note' },
              'R-r1-c1': { pitches: [60], match: 'pitchClass', role: 'major', root: Number.NaN },
            },
          },
        ],
      }),
    ],
  ];
  const oddStates = states(
    {
      'R-r1-c0': active(0),
      'R-r1-c1': active(-3),
      'R-r1-c2': upcoming(Number.NaN, 7),
      'R-r1-c3': upcoming(5, 2.5),
      'R-r1-c4': { duplicate: true, finger: null },
      'R-k60': active(9),
      'R-k61': upcoming(-1, 1),
      'R-k62': { duplicate: true, finger: 4 },
      nowhere: active(1),
    },
    { 'L-r1-c0': active(3), 'L-r9-c9': upcoming(0.5, 1) },
  );
  const stray = {
    labels: 'weird',
    octaves: 'x',
    names: 'klingon',
    chords: 'runes',
    view: 'sideways',
    leftMode: 'nope',
  } as unknown as Partial<InstrumentDrawOptions>;
  const rects: Rect[] = [
    stage,
    { x: 0, y: 0, w: 0, h: 0 },
    { x: 0, y: 0, w: -50, h: 100 },
    { x: Number.NaN, y: 0, w: 100, h: 100 },
    { x: 0, y: 0, w: 1e-9, h: 1e-9 },
  ];
  const clips: Array<Rect | undefined> = [
    undefined,
    { x: 5000, y: 0, w: 10, h: 10 },
    { x: Number.NaN, y: 0, w: 10, h: 10 },
    { x: 100, y: 100, w: 0.001, h: 0.001 },
  ];
  const presses: Press[] = [
    { id: 1, hand: 'R', button: 'R-r1-c0', finger: 1, fingerHidden: false, pitches: [60], start: Number.NaN, end: 1 },
    {
      id: 2,
      hand: 'R',
      button: 'R-r1-c1',
      finger: null,
      fingerHidden: false,
      pitches: [60],
      start: 0.5,
      end: Number.NaN,
    },
    { id: 3, hand: 'L', button: 'L-r1-c0', finger: 0, fingerHidden: true, pitches: [60], start: 0.5, end: Infinity },
    { id: 4, hand: 'R', button: 'missing', finger: 2, fingerHidden: false, pitches: [60], start: 1, end: 2 },
    { id: 5, hand: 'R', button: 'R-k60', finger: 2, fingerHidden: false, pitches: [60], start: 1, end: 2 },
  ];
  const f = frame(400, 300, 2);
  return watchNumbers(() => {
    for (const [, instrument] of instruments) {
      for (const rect of rects) {
        for (const clip of clips) {
          for (const extra of [{}, stray, { labels: 'finger', view: 'player' } as const, { labels: 'note' } as const]) {
            drawInstrument(f.context, instrument, oddStates, rect, { ...options(extra), clip });
          }
        }
        for (const [window, position, maxPress] of [
          [3, 0, 1],
          [0, 0, 1],
          [Number.NaN, 0, 1],
          [3, Number.NaN, 1],
          [3, 0, Number.NaN],
          [3, Infinity, 1],
          [-1, 0, 1],
        ]) {
          drawLanes(f.context, instrument, presses, position!, rect, stage, {
            ...(stray as unknown as LaneOptions),
            labels: 'note',
            hidden: { R: false, L: false },
            window: window!,
            maxPress: maxPress!,
            leftModeAt: () => 'nope',
          });
        }
      }
    }
  });
}

/** Stage-like pictures for a person to look at: lanes, then the instrument over them. */
export function pictures(): Record<string, string> {
  const shots: Record<string, string> = {};
  const scenes: Array<[string, BuiltInId, Partial<InstrumentDrawOptions>, number]> = [
    ['b-griff-front-notes', 'button-accordion-b', { labels: 'note' }, 3.1],
    ['b-griff-player-fingers', 'button-accordion-b', { labels: 'finger', view: 'player' }, 3.1],
    ['c-griff-free-bass', 'button-accordion-c', { labels: 'note', leftMode: 'selective' }, 6.3],
    ['piano-front-notes', 'piano-accordion', { labels: 'note' }, 4.2],
    ['piano-player-none', 'piano-accordion', { labels: 'none', view: 'player' }, 4.2],
  ];
  // The same scene as the first, a part of it enlarged three times, to see the details.
  const detail = { name: 'b-griff-detail-x3', x: 640, y: 420, w: 260, h: 200 };
  for (const [name, id, extra, time] of scenes) {
    const instrument = builtInInstruments[id]();
    const piece = randomPiece(11, { pressesPerHand: 60, instrument: id, chord: 3 });
    const plan = buildPlan(piece);
    const drawOptions = options(extra);
    const leftMode = extra.leftMode ?? modeAt(plan, time, instrument.leftHand.modes[0]!.id);
    const s = buttonStatesAt(plan, time, 1, { R: false, L: false }, { R: 'main', L: leftMode });
    const full = { x: 16, y: 16, w: 1248, h: 688 };
    const area = { x: 16, y: 140, w: 1248, h: 564 };
    const draw = (f: Frame) => {
      drawLanes(f.context, instrument, plan.presses, time, area, full, {
        ...drawOptions,
        hidden: { R: false, L: false },
        window: 3,
        maxPress: plan.maxPress,
        leftModeAt: (t) => extra.leftMode ?? modeAt(plan, t, instrument.leftHand.modes[0]!.id),
      });
      drawInstrument(f.context, instrument, s, area, { ...drawOptions, leftMode });
      return f.canvas.toDataURL('image/png');
    };
    shots[name] = draw(frame(1280, 720, 1));
    if (name === scenes[0]![0]) {
      const f = frame(detail.w, detail.h, 3);
      f.context.setTransform(3, 0, 0, 3, -3 * detail.x, -3 * detail.y);
      shots[detail.name] = draw(f);
    }
  }
  return shots;
}
