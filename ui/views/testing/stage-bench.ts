// The cost of one composed stage frame, measured in the page: the generated 20,000-press
// piece on the B-griff button accordion, playing the densest 3 s of its presses at the frame
// rate, with the staff, the lanes and the instrument, warm caches and the music font loaded.
// Every frame ends with a one-pixel read-back, so the canvas's deferred drawing is paid
// within its own frame.
import type { BuiltInId } from '../../model/builtins';
import { buildPlan, modeAt } from '../../model/plan';
import { TempoMap } from '../../model/tempo';
import { randomPiece } from '../../model/testing/pieces';
import { loadMusicFont, musicFontUrl, tileStats } from '../staff';
import {
  composeFrame,
  notationFor,
  stageLayout,
  type Look,
  StageLoop,
  type LoopProps,
  ScreenLayers,
  frameParts,
  type LoopHost,
} from '../stage';
import { plainLook } from './looks';

const window = 3;

/** The start of the densest `window` seconds of presses. */
export function densestWindow(starts: readonly number[]): number {
  let best = { at: 0, count: 0 };
  for (let i = 0, j = 0; i < starts.length; i++) {
    while (j < starts.length && starts[j]! <= starts[i]! + window) j++;
    if (j - i > best.count) best = { at: starts[i]!, count: j - i };
  }
  return best.at;
}

const pieces = new Map<string, ReturnType<typeof prepare>>();

function prepare(id: BuiltInId, labelled: boolean) {
  const doc = randomPiece(20260, { pressesPerHand: 10_000, chord: 3, instrument: id });
  const plan = buildPlan(doc);
  const densest = densestWindow(plan.presses.map((p) => p.start));
  if (labelled)
    doc.score.labels = manyLabels(
      doc.score.events,
      new TempoMap(doc.score.ppq, doc.score.tempo).secondsToTick(densest),
    );
  return { doc, plan, densest };
}

/** 20,000 labels: 10,000 one to an event over the piece, 10,000 piled on 20 ticks from `from` on. */
function manyLabels(events: readonly { tick: number }[], from: number) {
  const hand = (i: number) => (i % 2 === 0 ? ('R' as const) : ('L' as const));
  const spread = events.slice(0, 10_000).map((e, i) => ({ tick: e.tick, hand: hand(i), text: `label ${i}` }));
  const ahead = events.filter((e) => e.tick >= from).slice(0, 20);
  const piled = Array.from({ length: 10_000 }, (_, i) => ({
    tick: ahead[i % ahead.length]!.tick,
    hand: hand(i),
    text: `piled ${i}`,
  }));
  return [...spread, ...piled];
}

/** Frames a second of the screen and of a recording. */
const screenRate = 60;
const videoRate = 30;

/** A canvas of the frame's size and the stage's input for the generated piece. */
async function scene(
  width: number,
  height: number,
  ratio: number,
  video: boolean,
  layers: { staff: boolean; lanes: boolean; labels?: boolean },
) {
  const id: BuiltInId = 'button-accordion-b';
  await loadMusicFont(musicFontUrl);
  const name = `${id}${layers.labels === true ? ' labelled' : ''}`;
  let piece = pieces.get(name);
  if (!piece) pieces.set(name, (piece = prepare(id, layers.labels === true)));
  const { doc, plan, densest } = piece;
  const canvas = document.createElement('canvas');
  canvas.width = width * ratio;
  canvas.height = height * ratio;
  const context = canvas.getContext('2d')!;
  const look: Look = {
    ...plainLook,
    lanes: layers.lanes,
    staff: layers.staff,
    caption: video ? { title: 'A generated piece', site: 'velmora.kestrune.com' } : undefined,
  };
  const input = { doc, plan, notation: notationFor(doc, 'file'), look, compact: false, link: video };
  // The densest window played over and over at the frame rate, as an A–B loop would.
  const perPass = window * (video ? videoRate : screenRate);
  const at = (i: number): number => densest + ((i % perPass) * window) / perPass;
  return {
    context,
    doc,
    plan,
    input,
    look,
    perPass,
    at,
    leftMode: (t: number) => modeAt(plan, t, doc.instrument.leftHand.modes[0]?.id ?? ''),
  };
}

/**
 * Milliseconds per composed frame while the densest 3 s play `passes` times over at the
 * frame rate (60 a second on screen, 30 on video), after one pass to warm up: median, 95th
 * percentile and mean (the web view's clock ticks in whole milliseconds, so the mean is the
 * finer figure there). `layers` leaves the staff or the lanes out, to tell their share, or
 * gives the piece 20,000 labels.
 */
export async function composeCost(
  width: number,
  height: number,
  ratio: number,
  video: boolean,
  passes = 4,
  layers: { staff: boolean; lanes: boolean; labels?: boolean } = { staff: true, lanes: true },
) {
  const { context, input, perPass, at, leftMode } = await scene(width, height, ratio, video, layers);
  const frame = (position: number): number => {
    const start = performance.now();
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    composeFrame(context, width, height, position, leftMode(position), input);
    context.getImageData(0, 0, 1, 1);
    return performance.now() - start;
  };
  for (let i = 0; i < perPass; i++) frame(at(i));
  const frames = passes * perPass;
  const times = Array.from({ length: frames }, (_, i) => frame(at(i))).sort((a, b) => a - b);
  return {
    frames,
    median: times[Math.floor(frames / 2)]!,
    p95: times[Math.floor(frames * 0.95)]!,
    mean: times.reduce((s, t) => s + t, 0) / frames,
  };
}

/**
 * Where a composed frame's time goes: each part drawn alone over the same passes, each
 * frame flushed by a one-pixel read-back; the mean minus the mean of a flush alone. Parts
 * are the background, the staff band, the lanes, the button states (no drawing), the
 * instrument, and the caption with the site line.
 */
export async function composeParts(width: number, height: number, ratio: number, video: boolean, passes = 4) {
  const all = { staff: true, lanes: true };
  const { context, doc, plan, input, look, perPass, at, leftMode } = await scene(width, height, ratio, video, all);
  const { drawBackground, drawCaption, drawSiteLine } = await import('../stage/stage-frame');
  const { drawNotation } = await import('../staff/notation-renderer');
  const { drawLanes } = await import('../lanes/lanes');
  const { drawInstrument } = await import('../instrument/instrument');
  const { buttonStatesAt } = await import('../../model/plan');
  const { stageLayout, upcomingWindow, lanesWindow } = await import('../stage/stage-layout');
  const L = stageLayout(width, height, input);
  const styles = {
    view: look.view,
    labels: look.labels,
    octaves: look.octaves,
    names: look.names,
    chords: look.chords,
  };
  const states = (t: number) =>
    buttonStatesAt(plan, t, upcomingWindow, look.hidden, {
      R: doc.instrument.rightHand.modes[0]?.id ?? '',
      L: leftMode(t),
    });
  const parts: Record<string, (t: number) => void> = {
    flush: () => {},
    background: () => drawBackground(context, width, height),
    staff: (t) =>
      drawNotation(
        context,
        input.notation,
        t,
        { x: 0, y: height - L.bottom - L.staffH, w: width, h: L.staffH },
        { hidden: look.hidden },
      ),
    lanes: (t) =>
      drawLanes(context, doc.instrument, plan.presses, t, L.area!, L.full, {
        ...styles,
        hidden: look.hidden,
        window: lanesWindow,
        maxPress: plan.maxPress,
        leftModeAt: leftMode,
      }),
    states: (t) => void states(t),
    instrument: (t) =>
      drawInstrument(context, doc.instrument, states(t), L.area!, { ...styles, leftMode: leftMode(t) }),
    text: () => {
      if (look.caption) drawCaption(context, width, false, look.caption);
      if (video) drawSiteLine(context, width, height, false);
    },
    whole: (t) => composeFrame(context, width, height, t, leftMode(t), input),
  };
  const frames = passes * perPass;
  const out: Record<string, number> = {};
  for (const [name, draw] of Object.entries(parts)) {
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    for (let i = 0; i < perPass; i++) draw(at(i));
    const start = performance.now();
    for (let i = 0; i < frames; i++) {
      draw(at(i));
      context.getImageData(0, 0, 1, 1);
    }
    out[name] = (performance.now() - start) / frames;
  }
  for (const name of Object.keys(out)) if (name !== 'flush') out[name]! -= out.flush!;
  return out;
}

/**
 * The stage's own frame loop in the page for `seconds`, on a W × H canvas placed where the
 * player's stage lies (`top` pixels down), while the generated piece plays its densest part
 * at `rate` times its tempo: display frames a second, the loop's script ms a frame (median
 * and 95th percentile), the longest gap between two frames, the most staff tiles one frame
 * drew and how many tiles frames had to draw because they showed them. `layers` leaves the staff or
 * the lanes out, to tell their share. `screen` "one canvas" draws every changed frame whole on a
 * single canvas, as the stage did before it kept each part on a canvas of its own.
 */
export async function playCost(
  W: number,
  H: number,
  top: number,
  seconds: number,
  rate: number,
  layers = { staff: true, lanes: true },
  screen: 'layers' | 'one canvas' = 'layers',
) {
  const { doc, plan } = await scene(1, 1, 1, false, { staff: true, lanes: true });
  const densest = pieces.get('button-accordion-b')!.densest;
  const holder = document.createElement('div');
  holder.style.cssText = `position: fixed; left: 0; top: ${top}px; width: ${W}px; height: ${H}px; z-index: 99999; overflow: hidden`;
  const newCanvas = () => {
    const canvas = document.createElement('canvas');
    canvas.style.cssText = 'position: absolute; display: block';
    return holder.appendChild(canvas);
  };
  const whole = (): LoopHost['screen'] => {
    const canvas = newCanvas();
    return {
      draw: (parts, ratio) => {
        const [width, height] = [Math.round(W * ratio), Math.round(H * ratio)];
        if (canvas.width !== width || canvas.height !== height) [canvas.width, canvas.height] = [width, height];
        Object.assign(canvas.style, { left: '0', top: '0', width: `${W}px`, height: `${H}px` });
        const context = canvas.getContext('2d')!;
        context.setTransform(ratio, 0, 0, ratio, 0, 0);
        for (const part of parts) part.draw(context);
      },
      invalidate: () => undefined,
    };
  };
  document.body.append(holder);
  const started = performance.now();
  const scripts: number[] = [];
  const stamps: number[] = [];
  const tiles: Array<{ drawn: number; now: number }> = [];
  const props: LoopProps = {
    ...plainLook,
    ...layers,
    doc,
    plan,
    transport: {
      get position() {
        return densest + ((performance.now() - started) / 1000) * rate;
      },
    },
    recordStaff: true,
    onFrame: () => undefined,
  };
  const loop = new StageLoop(
    {
      requestFrame: (callback) =>
        requestAnimationFrame((now) => {
          const start = performance.now();
          const before = { ...tileStats };
          callback(now);
          scripts.push(performance.now() - start);
          stamps.push(now);
          tiles.push({ drawn: tileStats.drawn - before.drawn, now: tileStats.now - before.now });
        }),
      cancelFrame: (handle) => cancelAnimationFrame(handle),
      size: () => ({ w: W, h: H }),
      pixelRatio: () => globalThis.devicePixelRatio || 1,
      screen: screen === 'layers' ? new ScreenLayers(newCanvas) : whole(),
      activeVideoFrame: () => undefined,
      pushVideoFrame: () => undefined,
      notationFor,
      compose: composeFrame,
      parts: frameParts,
      layout: stageLayout,
    },
    () => props,
  );
  loop.start();
  await new Promise((done) => setTimeout(done, seconds * 1000));
  loop.stop();
  holder.remove();
  // The first second warms the caches.
  const from = stamps.findIndex((t) => t - stamps[0]! >= 1000);
  const times = scripts.slice(from).sort((a, b) => a - b);
  let longest = 0;
  for (let i = from + 1; i < stamps.length; i++) longest = Math.max(longest, stamps[i]! - stamps[i - 1]!);
  const span = (stamps.at(-1)! - stamps[from]!) / 1000;
  return {
    fps: (stamps.length - from - 1) / span,
    scriptMedian: times[Math.floor(times.length / 2)]!,
    scriptP95: times[Math.floor(times.length * 0.95)]!,
    longest,
    tilesMost: Math.max(...tiles.slice(from).map((t) => t.drawn)),
    tilesShownMissing: tiles.slice(from).reduce((sum, t) => sum + t.now, 0),
  };
}
