// Cutting a stretch of time inside one bar into written note values: the longest
// value that fits and may start where it stands, tied on to the next.
import { noteValues } from './notation-model';
import type { NoteValue } from './notation-model';

export interface NotePiece {
  tick: number;
  len: number;
  value: number;
  dots: number;
}

const thirtySecond = noteValues[noteValues.length - 1]!;
const half = noteValues.find((row) => row.value === 2 && row.dots === 0)!;

/** Whether x is a whole multiple of u, up to rounding. */
function multipleOf(x: number, u: number): boolean {
  const ratio = x / u;
  return Math.abs(ratio - Math.round(ratio)) < 1e-6;
}

/**
 * Pieces from start to end (ticks) of a bar running from barStart to barEnd. A dotted
 * value starts on a multiple of its own length or of twice its undotted value; an
 * undotted one on a multiple of its value, and a half note on any beat when it closes
 * the bar. Rests (noDots) are never dotted. A remainder under half a grid is dropped.
 */
export function splitDuration(
  start: number,
  end: number,
  barStart: number,
  barEnd: number,
  ppq: number,
  noDots: boolean,
): NotePiece[] {
  const pieces: NotePiece[] = [];
  eachPiece(start, end, barStart, barEnd, ppq, noDots, (tick, len, value, dots) =>
    pieces.push({ tick, len, value, dots }),
  );
  return pieces;
}

/** `splitDuration` handing each piece to `take` as it is found, with no record made for it. */
export function eachPiece(
  start: number,
  end: number,
  barStart: number,
  barEnd: number,
  ppq: number,
  noDots: boolean,
  take: (tick: number, len: number, value: number, dots: number) => void,
): void {
  const halfGrid = ppq / 16;
  let cursor = start;
  while (end - cursor >= halfGrid) {
    let row = thirtySecond;
    for (const candidate of noteValues) {
      if (
        candidate.len * ppq <= end - cursor + halfGrid &&
        mayStart(candidate, cursor, barStart, barEnd, ppq, noDots)
      ) {
        row = candidate;
        break;
      }
    }
    const len = Math.min(row.len * ppq, end - cursor);
    take(cursor, len, row.value, row.dots);
    cursor += len;
  }
}

function mayStart(
  row: NoteValue,
  cursor: number,
  barStart: number,
  barEnd: number,
  ppq: number,
  noDots: boolean,
): boolean {
  const offset = cursor - barStart;
  if (row.dots > 0) return !noDots && (multipleOf(offset, 2 * row.value * ppq) || multipleOf(offset, row.len * ppq));
  if (multipleOf(offset, row.value * ppq)) return true;
  return row === half && multipleOf(offset, ppq) && Math.abs(cursor + row.len * ppq - barEnd) <= ppq / 16;
}
