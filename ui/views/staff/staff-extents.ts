// The room the whole piece needs above, between and below the two staves, so that the
// staff keeps one height while it scrolls. Cached per notation.
import type { HandLetter } from '../../model/types';
import { bottomLineStep, hands, topLineStep } from './notation-model';
import type { Notation, StaffExtents } from './notation-model';

const cache = new WeakMap<Notation, StaffExtents>();

/** Staff spaces: the least a stem or flag reaches beyond its outermost head is 3.5 spaces. */
const stemSteps = 7;
const labelRoom = 2.4;

export function staffExtents(notation: Notation): StaffExtents {
  let extents = cache.get(notation);
  if (extents === undefined) {
    extents = measure(notation);
    cache.set(notation, extents);
  }
  return extents;
}

function measure(notation: Notation): StaffExtents {
  const highest: Record<HandLetter, number> = { R: topLineStep.R, L: topLineStep.L };
  const lowest: Record<HandLetter, number> = { R: bottomLineStep.R, L: bottomLineStep.L };
  const widen = (hand: HandLetter, high: number, low: number): void => {
    highest[hand] = Math.max(highest[hand], high);
    lowest[hand] = Math.min(lowest[hand], low);
  };
  for (const hand of hands) {
    for (const segment of notation.segments[hand]) {
      const top = segment.heads[segment.heads.length - 1];
      const bottom = segment.heads[0];
      if (segment.rest || top === undefined || bottom === undefined) continue;
      const stemmed = segment.value < 4;
      widen(
        hand,
        top.step + 1 + (segment.stemUp && stemmed ? stemSteps : 0),
        bottom.step - 1 - (!segment.stemUp && stemmed ? stemSteps : 0),
      );
    }
    for (const group of notation.graces[hand]) {
      const top = group.heads[group.heads.length - 1];
      const bottom = group.heads[0];
      if (top !== undefined && bottom !== undefined) widen(hand, top.step + 6, bottom.step - 1);
    }
  }
  for (const hint of notation.hints) widen(hint.hand, hint.step + 2, hint.step - 2);

  const labelled = (hand: HandLetter): boolean => notation.labels.some((l) => l.hand === hand);
  const registered = (hand: HandLetter): boolean => notation.registers.some((r) => r.hand === hand);

  const trebleBelow = Math.max(0, (bottomLineStep.R - lowest.R) / 2);
  const bassAbove = Math.max(0, (highest.L - topLineStep.L) / 2) + (labelled('L') ? labelRoom : 0);
  const dynamicsRoom = notation.dynamics.length > 0 ? 2.6 : 0;
  const above = Math.max(
    4,
    (highest.R - topLineStep.R) / 2 + 1 + (labelled('R') ? labelRoom : 0),
    notation.bellows.length > 0 ? 3.4 : 0,
    registered('R') ? 4.6 : 0,
  );
  const below = Math.max(3, (bottomLineStep.L - lowest.L) / 2 + 1, registered('L') ? 4.6 : 0);
  const gap = Math.max(4, trebleBelow + dynamicsRoom + bassAbove + 1.2);
  const dynamics = Math.min(Math.max(trebleBelow + 2, gap / 2 + 0.6), gap - bassAbove - 0.4);
  return { above, gap, below, dynamics };
}
