// The cost of one composed stage frame, measured in the page: the generated 20,000-press
// piece on the B-griff button accordion, at the densest 3 s of its presses, with the staff,
// the lanes and the instrument, warm caches and the music font loaded. Every frame ends with
// a one-pixel read-back, so the canvas's deferred drawing is paid within its own frame.
import type { BuiltInId } from '../../model/builtins';
import { buildPlan, modeAt } from '../../model/plan';
import { randomPiece } from '../../model/testing/pieces';
import { loadMusicFont, musicFontUrl } from '../music-font';
import { composeFrame } from '../stage-frame';
import { notationFor, type Look } from '../stage-layout';

const window = 3;

function densestWindow(starts: readonly number[]): number {
  let best = { at: 0, count: 0 };
  for (let i = 0, j = 0; i < starts.length; i++) {
    while (j < starts.length && starts[j]! <= starts[i]! + window) j++;
    if (j - i > best.count) best = { at: starts[i]!, count: j - i };
  }
  return best.at;
}

const pieces = new Map<BuiltInId, ReturnType<typeof prepare>>();

function prepare(id: BuiltInId) {
  const doc = randomPiece(20260, { pressesPerHand: 10_000, chord: 3, instrument: id });
  const plan = buildPlan(doc);
  return { doc, plan, densest: densestWindow(plan.presses.map((p) => p.start)) };
}

/**
 * Milliseconds per composed frame over `frames` frames passing through the densest window:
 * median, 95th percentile and mean (the web view's clock ticks in whole milliseconds, so the
 * mean is the finer figure there). `layers` leaves the staff or the lanes out, to tell their share.
 */
export async function composeCost(width: number, height: number, ratio: number, video: boolean, frames = 600, layers = { staff: true, lanes: true }) {
  const id: BuiltInId = 'button-accordion-b';
  await loadMusicFont(musicFontUrl);
  let piece = pieces.get(id);
  if (!piece) pieces.set(id, (piece = prepare(id)));
  const { doc, plan, densest } = piece;
  const canvas = document.createElement('canvas');
  canvas.width = width * ratio;
  canvas.height = height * ratio;
  const context = canvas.getContext('2d')!;
  const look: Look = {
    labels: 'note',
    octaves: 'ordinal',
    names: 'letters',
    chords: 'standard',
    chordNotes: 'file',
    view: 'front',
    hidden: { R: false, L: false },
    lanes: layers.lanes,
    duplicates: true,
    staff: layers.staff,
    caption: video ? { title: 'A generated piece', site: 'velmora.kestrune.com' } : undefined,
    zoom: undefined,
  };
  const input = { doc, plan, notation: notationFor(doc, 'file'), look, compact: false, link: video };
  const firstLeft = doc.instrument.leftHand.modes[0]?.id ?? '';
  const frame = (position: number): number => {
    const start = performance.now();
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    composeFrame(context, width, height, position, modeAt(plan, position, firstLeft), input);
    context.getImageData(0, 0, 1, 1);
    return performance.now() - start;
  };
  const at = (i: number): number => densest + (i * window) / frames;
  for (let i = 0; i < frames; i++) frame(at(i));
  const times = Array.from({ length: frames }, (_, i) => frame(at(i))).sort((a, b) => a - b);
  return {
    median: times[Math.floor(frames / 2)]!,
    p95: times[Math.floor(frames * 0.95)]!,
    mean: times.reduce((s, t) => s + t, 0) / frames,
  };
}
