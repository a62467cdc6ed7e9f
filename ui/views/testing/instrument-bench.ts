// The per-frame cost of the drawn instrument and the lanes, measured in the page: each
// built-in instrument with the generated 20,000-press piece, at the densest 3 s of its
// presses, with a warm layer cache. Each frame ends with a one-pixel read-back, so the
// canvas's deferred drawing is paid for within the frame that asked for it.
import { buildPlan, buttonStatesAt, modeAt } from '../../model/plan';
import type { PlaybackPlan } from '../../model/plan';
import { builtInInstruments } from '../../model/builtins';
import type { BuiltInId } from '../../model/builtins';
import { randomPiece } from '../../model/testing/pieces';
import type { Instrument } from '../../model/types';
import { drawInstrument } from '../instrument';
import { drawLanes } from '../lanes';
import { layerStats } from '../layers';
import { spriteStats } from '../sprites';

const window = 3;
const plans = new Map<BuiltInId, { instrument: Instrument; plan: PlaybackPlan; densest: number; count: number }>();

/** The start of the 3 s holding the most press starts, and how many that is. */
function densestWindow(plan: PlaybackPlan): { densest: number; count: number } {
  const { presses } = plan;
  let best = { densest: 0, count: 0 };
  for (let i = 0, j = 0; i < presses.length; i++) {
    while (j < presses.length && presses[j]!.start <= presses[i]!.start + window) j++;
    if (j - i > best.count) best = { densest: presses[i]!.start, count: j - i };
  }
  return best;
}

function pieceFor(id: BuiltInId) {
  let found = plans.get(id);
  if (found === undefined) {
    const plan = buildPlan(randomPiece(20260, { pressesPerHand: 10_000, chord: 3, instrument: id }));
    found = { instrument: builtInInstruments[id](), plan, ...densestWindow(plan) };
    plans.set(id, found);
  }
  return found;
}

/**
 * Milliseconds per frame for the lanes, the instrument and both, and the layer misses and
 * sprites drawn over the timed frames. The web view's clock ticks in whole milliseconds, so only means over
 * many frames are told: over all timed frames, and over the fastest of five equal rounds
 * of them (on a shared machine the other rounds carry other programs' load).
 */
export function frameCost(id: BuiltInId, width: number, height: number, ratio: number, frames = 1000) {
  const { instrument, plan, densest, count } = pieceFor(id);
  const canvas = document.createElement('canvas');
  canvas.width = width * ratio;
  canvas.height = height * ratio;
  const context = canvas.getContext('2d')!;
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  const full = { x: 16, y: 16, w: width - 32, h: height - 32 };
  const area = { x: 16, y: 0.2 * height, w: width - 32, h: 0.8 * height - 16 };
  const firstMode = instrument.leftHand.modes[0]!.id;
  const options = {
    labels: 'note',
    octaves: 'scientific',
    names: 'letters',
    chords: 'standard',
    view: 'front',
  } as const;
  const lanes = {
    ...options,
    hidden: { R: false, L: false },
    window,
    maxPress: plan.maxPress,
    leftModeAt: (t: number) => modeAt(plan, t, firstMode),
  };

  const frame = (position: number, times?: { lanes: number; instrument: number; total: number }) => {
    const leftMode = modeAt(plan, position, firstMode);
    const states = buttonStatesAt(plan, position, 1, { R: false, L: false }, { R: 'main', L: leftMode });
    // The stage clears its canvas before it draws; that is not counted here.
    context.fillStyle = '#121110';
    context.fillRect(0, 0, width, height);
    context.getImageData(0, 0, 1, 1);
    const start = performance.now();
    drawLanes(context, instrument, plan.presses, position, area, full, lanes);
    const between = performance.now();
    drawInstrument(context, instrument, states, area, { ...options, leftMode });
    context.getImageData(0, 0, 1, 1);
    const end = performance.now();
    if (times === undefined) return;
    times.lanes += between - start;
    times.instrument += end - between;
    times.total += end - start;
  };

  const at = (i: number): number => densest + (i * window) / frames;
  // A first pass warms the layers, for every left-hand mode the window passes through.
  for (let i = 0; i < frames; i++) frame(at(i));
  const drawnBefore = layerStats.drawn;
  const spritesBefore = spriteStats.made;
  const rounds = 5;
  const perRound = Math.ceil(frames / rounds);
  const all = { lanes: 0, instrument: 0, total: 0 };
  let best = { lanes: Infinity, instrument: Infinity, total: Infinity };
  for (let r = 0; r < rounds; r++) {
    const round = { lanes: 0, instrument: 0, total: 0 };
    // Each round passes over the whole window, on its own frames.
    for (let k = 0; k < perRound; k++) frame(at(k * rounds + r), round);
    for (const part of ['lanes', 'instrument', 'total'] as const) all[part] += round[part];
    if (round.total < best.total) best = round;
  }
  const mean = (t: typeof all, n: number) => ({ lanes: t.lanes / n, instrument: t.instrument / n, total: t.total / n });
  return {
    pressesInWindow: count,
    all: mean(all, perRound * rounds),
    best: mean(best, perRound),
    misses: layerStats.drawn - drawnBefore,
    spritesMade: spriteStats.made - spritesBefore,
  };
}
