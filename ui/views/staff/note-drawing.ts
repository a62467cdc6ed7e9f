// Drawing the notes of one hand: a beam group (or a lone segment) with its rests,
// heads, ledger lines, accidentals, dots, ties, articulations, stems, flags and beams;
// grace notes; ties. Geometry comes from ./note-geometry; this module only paints.
import type { HandLetter } from '../../model/types';
import { accidentalGlyphs, articulationGlyphs, flagGlyph, musicFont, musicGlyphs, restGlyph } from './music-font';
import { middleLineStep } from './notation-model';
import type { GraceGroup, NotationSegment } from './notation-model';
import type { Stem } from './note-geometry';
import {
  accidentalColumns,
  accidentalOffset,
  articulationPlaces,
  beamBars,
  beamCount,
  beamLine,
  dotOffsets,
  dotStep,
  graceScale,
  headShifts,
  headWidth,
  ledgerSteps,
  stemOf,
  tieCurve,
} from './note-geometry';
import { accidentalRoom } from './mark-geometry';
import { reach, ticksPerSpace } from './music-reach';
import type { StaffView } from './staff-view';
import { fillBar, fillCrescent, hairline, headColour, setFaded, stampGlyph, staffPalette } from './staff-view';

interface GroupStem extends Stem {
  count: number;
  value: number;
  faded: boolean;
}

/** Ledger lines of a chord, each drawn once across every head that needs it. */
export function drawLedgers(
  view: StaffView,
  hand: HandLetter,
  heads: readonly { step: number; left: number; right: number }[],
  thickness: number,
  top: (y: number) => number,
): void {
  const spans = new Map<number, [number, number]>();
  for (const head of heads) {
    for (const step of ledgerSteps(hand, head.step)) {
      const span = spans.get(step);
      spans.set(
        step,
        span === undefined ? [head.left, head.right] : [Math.min(span[0], head.left), Math.max(span[1], head.right)],
      );
    }
  }
  if (spans.size === 0) return;
  const context = view.context;
  context.fillStyle = staffPalette.lines;
  for (const [step, [left, right]] of spans) context.fillRect(left, top(view.y(hand, step)), right - left, thickness);
}

function drawRest(view: StaffView, segment: NotationSegment): void {
  const space = view.space;
  const hand = segment.hand;
  const x = segment.wholeBar
    ? (view.x(segment.tick) + view.x(segment.tick + segment.len)) / 2 - 0.65 * space
    : view.x(segment.tick) - 0.5 * space;
  const step = segment.value === 4 ? middleLineStep[hand] + 2 : middleLineStep[hand];
  stampGlyph(view, restGlyph(segment.value), x, view.y(hand, step), staffPalette.ink);
}

/**
 * Whether a segment's heads, accidentals, ledger lines, dots and ties may show between the
 * view's left and right tick. A beam group is visited whole for its beam's slope, and in a
 * narrow picture most of its heads lie outside.
 */
function segmentShows(view: StaffView, segment: NotationSegment): boolean {
  const perSpace = ticksPerSpace(view.notation);
  const left = segment.tick - (reach.ledger - accidentalRoom(segment)) * perSpace;
  const right = segment.tick + Math.max(segment.len, reach.tail * perSpace);
  return right >= view.leftTick && left <= view.rightTick;
}

/** One beam group, or one segment without a beam; the group's stems follow its first segment. */
export function drawNoteGroup(view: StaffView, segments: readonly NotationSegment[]): void {
  const first = segments[0];
  if (first === undefined) return;
  const { context, space, notation } = view;
  const hand = first.hand;
  const stemUp = first.stemUp;
  const middleY = view.y(hand, middleLineStep[hand]);
  const stems: GroupStem[] = [];
  context.font = view.musicFont;
  context.textAlign = 'left';

  for (const segment of segments) {
    const faded = segment.tick + segment.len <= view.tick;
    setFaded(view, faded);
    if (segment.rest) {
      drawRest(view, segment);
      continue;
    }
    const heads = segment.heads;
    const lowest = heads[0];
    const highest = heads[heads.length - 1];
    if (lowest === undefined || highest === undefined) continue;
    const w = headWidth(segment.value);
    const headLeft = view.x(segment.tick) - (w / 2) * space;
    if (!segmentShows(view, segment)) {
      // Its stem still shapes the group's beam.
      if (segment.value < 4) {
        const stem = stemOf(headLeft, w, view.y(hand, lowest.step), view.y(hand, highest.step), middleY, stemUp, space);
        stems.push({ ...stem, count: beamCount(segment.value), value: segment.value, faded });
      }
      continue;
    }
    const shifts = headShifts(
      heads.map((h) => h.step),
      stemUp,
      w,
    );
    const headX = (i: number): number => headLeft + shifts[i]! * space;
    const lowY = view.y(hand, lowest.step);
    const highY = view.y(hand, highest.step);

    const ledger = hairline(0.16 * space);
    drawLedgers(
      view,
      hand,
      heads.map((h, i) => ({ step: h.step, left: headX(i) - 0.33 * space, right: headX(i) + (w + 0.33) * space })),
      ledger,
      (y) => y - ledger / 2,
    );

    const glyph = segment.value === 4 ? musicGlyphs.whole : segment.value === 2 ? musicGlyphs.half : musicGlyphs.black;
    const columns = accidentalColumns(heads);
    let leftmost = Infinity;
    let rightShift = 0;
    heads.forEach((_, i) => {
      leftmost = Math.min(leftmost, headX(i));
      rightShift = Math.max(rightShift, shifts[i]!);
    });
    for (let i = heads.length - 1; i >= 0; i--) {
      const head = heads[i]!;
      const y = view.y(hand, head.step);
      const colour = headColour(view, notation.events[head.event]);
      stampGlyph(view, glyph, headX(i), y, colour);
      const column = columns[i];
      if (column !== undefined && head.accidental !== undefined) {
        const sign = accidentalGlyphs[head.accidental];
        if (sign !== undefined)
          stampGlyph(view, sign.glyph, leftmost + accidentalOffset(head.accidental, column) * space, y, colour);
      }
    }

    if (segment.dots > 0) {
      for (const head of heads) {
        const y = view.y(hand, dotStep(head.step));
        for (const offset of dotOffsets(segment.dots, w, rightShift))
          stampGlyph(view, musicGlyphs.dot, headLeft + offset * space, y, staffPalette.ink);
      }
    }

    heads.forEach((head, i) => {
      if (!head.tieToNext) return;
      const from = headX(i) + w * space;
      const to = view.x(segment.tick + segment.len) - 0.65 * space;
      drawTie(view, from, to, view.y(hand, head.step), stemUp, headColour(view, notation.events[head.event]));
    });

    if (segment.articulations !== undefined && segment.articulations.length > 0) {
      drawArticulations(view, segment.articulations, headLeft + (w / 2) * space, lowY, highY, stemUp);
    }

    if (segment.value < 4) {
      const stem = stemOf(headLeft, w, lowY, highY, middleY, stemUp, space);
      stems.push({ ...stem, count: beamCount(segment.value), value: segment.value, faded });
    }
  }

  const beamed = segments.length >= 2 && stems.length === segments.length;
  const line = beamed ? beamLine(stems, stemUp) : undefined;
  const stemWidth = hairline(0.1 * space);
  context.fillStyle = staffPalette.ink;
  for (const stem of stems) {
    setFaded(view, stem.faded);
    const end = line ?? stem.end;
    context.fillRect(stem.x - stemWidth / 2, Math.min(stem.start, end), stemWidth, Math.abs(end - stem.start));
    if (!beamed && stem.value < 1)
      stampGlyph(view, flagGlyph(stem.value, stemUp), stem.x - stemWidth / 2, end, staffPalette.ink);
  }
  if (line !== undefined) {
    const last = segments[segments.length - 1]!;
    setFaded(view, last.tick + last.len <= view.tick);
    for (const bar of beamBars(stems, line, stemUp, space)) fillBar(context, bar);
  }
  setFaded(view, false);
}

function drawArticulations(
  view: StaffView,
  articulations: readonly string[],
  x: number,
  lowY: number,
  highY: number,
  stemUp: boolean,
): void {
  for (const { name, y } of articulationPlaces(articulations, lowY, highY, stemUp, view.space)) {
    const glyph =
      name === 'staccato'
        ? stemUp
          ? articulationGlyphs.staccatoBelow
          : articulationGlyphs.staccatoAbove
        : stemUp
          ? articulationGlyphs.accentBelow
          : articulationGlyphs.accentAbove;
    stampGlyph(view, glyph, x, y, staffPalette.ink, 1, 'center');
  }
}

/** A tie as a filled crescent; nothing when shorter than half a space. */
export function drawTie(view: StaffView, xFrom: number, xTo: number, y: number, stemUp: boolean, colour: string): void {
  const curve = tieCurve(xFrom, xTo, y, stemUp, view.space);
  if (curve === undefined) return;
  view.context.fillStyle = colour;
  fillCrescent(view.context, curve);
}

/** Grace notes: small heads before the tick with a slashed up stem and a flag, whatever their number. */
export function drawGrace(view: StaffView, group: GraceGroup): void {
  const { context, space, notation } = view;
  const hand = group.hand;
  const lowest = group.heads[0];
  const highest = group.heads[group.heads.length - 1];
  if (lowest === undefined || highest === undefined) return;
  const p = 1.3 * graceScale * space;
  const x = view.x(group.tick) - 1.4 * space - p;
  setFaded(view, group.tick < view.tick - notation.ppq);
  context.font = musicFont(graceScale * space);
  context.textAlign = 'left';

  const ledger = hairline(0.12 * space);
  drawLedgers(
    view,
    hand,
    group.heads.map((h) => ({ step: h.step, left: x - 0.2 * space, right: x + p + 0.2 * space })),
    ledger,
    (y) => y - 0.06 * space,
  );
  for (const head of group.heads) {
    const y = view.y(hand, head.step);
    const colour = headColour(view, notation.events[head.event]);
    stampGlyph(view, musicGlyphs.black, x, y, colour, graceScale);
    const sign = head.accidental === undefined ? undefined : accidentalGlyphs[head.accidental];
    if (sign !== undefined) stampGlyph(view, sign.glyph, x - 0.9 * space, y, colour, graceScale);
  }

  const stemX = x + p - 0.05 * space;
  const top = view.y(hand, highest.step) - 2.6 * space;
  context.fillStyle = staffPalette.ink;
  context.fillRect(stemX - 0.05 * space, top, hairline(0.09 * space), view.y(hand, lowest.step) - 0.1 * space - top);
  stampGlyph(view, flagGlyph(0.5, true), stemX - 0.05 * space, top, staffPalette.ink, graceScale);
  context.strokeStyle = staffPalette.ink;
  context.lineWidth = hairline(0.1 * space);
  context.beginPath();
  context.moveTo(stemX - 0.55 * space, top + 1.5 * space);
  context.lineTo(stemX + 0.75 * space, top + 0.4 * space);
  context.stroke();
  setFaded(view, false);
  context.font = view.musicFont;
}
