// The marks pass over the visible part of the staff: slurs, hint notes, bellows signs,
// register circles, labels and dynamics, in that order. Every list of the notation is
// in tick order, so each is searched for what may reach between the view's left and
// right tick (./music-reach; marks set as text from the view's marks range) instead of scanned.
import { lastAtOrBefore } from '../../model/tempo';
import {
  bellowsPoints,
  hairpinPoints,
  hintX,
  labelY,
  registerCentre,
  registerDots,
  registerRadius,
  slurCurve,
  accidentalRoom,
} from './mark-geometry';
import type { Point } from './mark-geometry';
import { dynamicText, musicFont, musicGlyphs } from './music-font';
import { musicIndex, reach, ticksPerSpace } from './music-reach';
import { bottomLineStep } from './notation-model';
import type { NotationSegment, RegisterMark } from './notation-model';
import { drawLedgers } from './note-drawing';
import { hintScale } from './note-geometry';
import { firstAtOrAfter, tickRange } from './staff-frame';
import type { StaffView } from './staff-view';
import { fillCrescent, hairline, setFaded, stampGlyph, staffPalette, strokePolyline } from './staff-view';

export const labelFont = 'Georgia, "Times New Roman", serif';

const bySegmentTick = (s: NotationSegment): number => s.tick;

/** The segment of a hand that holds a tick, when it is a note. */
function noteAt(segments: readonly NotationSegment[], tick: number): NotationSegment | undefined {
  const segment = segments[lastAtOrBefore(segments, tick, bySegmentTick)];
  return segment !== undefined && !segment.rest && tick < segment.tick + segment.len ? segment : undefined;
}

export function drawMarks(view: StaffView): void {
  drawSlurs(view);
  drawHints(view);
  drawBellows(view);
  drawRegisters(view);
  drawLabels(view);
  drawDynamics(view);
  setFaded(view, false);
}

function drawSlurs(view: StaffView): void {
  const { context, notation, space } = view;
  const slurs = notation.slurs;
  const margin = reach.span * ticksPerSpace(notation);
  context.fillStyle = staffPalette.ink;
  const from = firstAtOrAfter(slurs, view.leftTick - margin - notation.maxSlurTicks, (s) => s.from);
  for (let i = from; i < slurs.length; i++) {
    const slur = slurs[i]!;
    if (slur.from > view.rightTick + margin) break;
    if (slur.to < view.leftTick - margin || view.hidden[slur.hand]) continue;
    setFaded(view, slur.to <= view.tick);
    const curve = slurCurve(
      view.x(slur.from),
      view.x(slur.to),
      view.y(slur.hand, slur.fromStep),
      view.y(slur.hand, slur.toStep),
      slur.above,
      space,
    );
    fillCrescent(context, curve);
  }
}

function drawHints(view: StaffView): void {
  const { context, notation, space } = view;
  const perSpace = ticksPerSpace(notation);
  const [from, to] = tickRange(
    notation.hints,
    view.leftTick - reach.hintRight * perSpace,
    view.rightTick + (musicIndex(notation).heads + reach.hintLeft) * perSpace,
  );
  if (from >= to) return;
  context.font = musicFont(hintScale * space);
  context.fillStyle = staffPalette.ink;
  const ledger = hairline(0.12 * space);
  for (let i = from; i < to; i++) {
    const hint = notation.hints[i]!;
    if (view.hidden[hint.hand]) continue;
    setFaded(view, hint.tick < view.tick - notation.ppq);
    const segments = notation.segments[hint.hand];
    const segment = segments[lastAtOrBefore(segments, hint.tick, bySegmentTick)];
    const offset =
      segment !== undefined && !segment.rest && segment.tick === hint.tick ? accidentalRoom(segment) : -0.65;
    const x = hintX(view.x(hint.tick), offset, space);
    const y = view.y(hint.hand, hint.step);
    const left = x + (0.35 * hintScale - 0.2) * space;
    drawLedgers(
      view,
      hint.hand,
      [{ step: hint.step, left, right: left + (1.3 * hintScale + 0.4) * space }],
      ledger,
      (ly) => ly - 0.06 * space,
    );
    stampGlyph(view, musicGlyphs.parenLeft, x, y, staffPalette.ink, hintScale);
    stampGlyph(view, musicGlyphs.black, x + 0.4 * hintScale * space, y, staffPalette.ink, hintScale);
    stampGlyph(view, musicGlyphs.parenRight, x + 1.75 * hintScale * space, y, staffPalette.ink, hintScale);
  }
  context.font = view.musicFont;
}

function drawBellows(view: StaffView): void {
  const { context, notation, space } = view;
  const margin = reach.bellows * ticksPerSpace(notation);
  const [from, to] = tickRange(notation.bellows, view.leftTick - margin, view.rightTick + margin);
  setFaded(view, false);
  context.strokeStyle = staffPalette.ink;
  context.lineJoin = 'round';
  for (let i = from; i < to; i++) {
    const mark = notation.bellows[i]!;
    strokePolyline(
      context,
      bellowsPoints(view.x(mark.tick), view.bottom.R, mark.dir === 'push', space),
      Math.max(1.2, 0.16 * space),
    );
  }
}

function drawRegisters(view: StaffView): void {
  const { notation } = view;
  const [from, to] = tickRange(
    notation.registers,
    view.leftTick - reach.registerRight * ticksPerSpace(notation),
    view.rightTick,
  );
  setFaded(view, false);
  for (let i = from; i < to; i++) {
    const mark = notation.registers[i]!;
    if (view.hidden[mark.hand]) continue;
    const centre = registerCentre(mark, view.x(mark.tick), view.bottom, view.space);
    drawRegisterMark(view, centre.x, centre.y, mark);
  }
}

/** A register circle centred at (x, y): banded for the right hand, its reeds as dots. */
export function drawRegisterMark(view: StaffView, x: number, y: number, mark: RegisterMark): void {
  const { context, space } = view;
  const r = registerRadius * space;
  context.strokeStyle = staffPalette.ink;
  context.lineWidth = hairline(0.12 * space);
  context.beginPath();
  context.arc(x, y, r, 0, 2 * Math.PI);
  if (mark.hand === 'R') {
    const half = r * Math.sqrt(1 - 0.29 * 0.29);
    for (const dy of [-0.29 * r, 0.29 * r]) {
      context.moveTo(x - half, y + dy);
      context.lineTo(x + half, y + dy);
    }
  }
  context.stroke();
  context.fillStyle = staffPalette.ink;
  for (const dot of registerDots(mark, { x, y }, space)) {
    context.beginPath();
    context.arc(dot.x, dot.y, 0.17 * space, 0, 2 * Math.PI);
    context.fill();
  }
}

function drawLabels(view: StaffView): void {
  const { context, notation, space } = view;
  const [from, to] = tickRange(notation.labels, view.marksFrom, view.marksTo);
  if (from >= to) return;
  context.font = `${1.7 * space}px ${labelFont}`;
  context.textAlign = 'center';
  context.fillStyle = staffPalette.ink;
  for (let i = from; i < to; i++) {
    const label = notation.labels[i]!;
    const hand = label.hand;
    if (view.hidden[hand]) continue;
    setFaded(view, label.tick < view.tick - notation.ppq);
    const covered = noteAt(notation.segments[hand], label.tick);
    const top = covered?.heads[covered.heads.length - 1];
    const bellows = notation.bellows[lastAtOrBefore(notation.bellows, label.tick, (b) => b.tick)];
    const underBellows = hand === 'R' && bellows?.tick === label.tick ? view.bottom.R - 7.2 * space : undefined;
    const y = labelY(
      view.y(hand, bottomLineStep[hand] + 8),
      top === undefined ? undefined : covered,
      top === undefined ? 0 : view.y(hand, top.step),
      underBellows,
      space,
    );
    context.fillText(label.text, view.x(label.tick) + 0.6 * space, y);
  }
  context.textAlign = 'left';
  context.font = view.musicFont;
}

function drawDynamics(view: StaffView): void {
  const { context, notation, space } = view;
  const dynamics = notation.dynamics;
  const from = firstAtOrAfter(dynamics, view.marksFrom - notation.maxHairpinTicks, (d) => d.tick);
  context.font = view.musicFont;
  context.fillStyle = staffPalette.ink;
  context.strokeStyle = staffPalette.ink;
  for (let i = from; i < dynamics.length; i++) {
    const mark = dynamics[i]!;
    if (mark.tick > view.marksTo) break;
    if ((mark.end ?? mark.tick) < view.marksFrom) continue;
    setFaded(view, (mark.end ?? mark.tick) <= view.tick);
    if (mark.end === undefined) {
      context.fillText(dynamicText(mark.mark), view.x(mark.tick) - 0.8 * space, view.dynamicsY);
    } else {
      const points: Point[] = hairpinPoints(
        view.x(mark.tick),
        view.x(mark.end),
        view.dynamicsY,
        mark.mark === 'cresc',
        space,
      );
      strokePolyline(context, points, hairline(0.12 * space));
    }
  }
}
