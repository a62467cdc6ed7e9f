// Generators of the three built-in instruments. Records are built member by member in
// the order a piece file stores them: the written "instrument.json" and the layout
// signature both follow that order.
import { buttonId, pitchAtOrAbove, positiveMod } from './instrument';
import { buttonRegisterSet, pianoRegisterSet } from './registers';
import type { Button, Hand, Instrument, LocalizedText, Mode, Sound, SoundRole } from './types';

export interface ChromaticLayout {
  base: number;
  shift: -1 | 1;
  rowCount: number;
  rows: ReadonlyArray<{ row: number; from: number; to: number }>;
}

export interface StradellaLayout {
  columns: number;
  firstRoot: number;
  stepDown: number;
  bassLow: number;
  chordLow: number;
  diminishedShift: 0 | 1;
}

export interface FreeBassLayout {
  base: number;
  shift: -1 | 1;
  columns: number;
  firstRow: number;
  rows: readonly number[];
  low: number;
  high: number;
}

/** A hand's buttons with their sounds, both in generation order. */
interface GeneratedButtons {
  buttons: Button[];
  map: Record<string, Sound>;
}

export type System = 'B' | 'C';

const FINGERS = (): number[] => [1, 2, 3, 4, 5];
const keyboardName = (): LocalizedText => ({ uk: 'Клавіатура', en: 'Keyboard' });

const note = (pitch: number): Sound => ({ pitches: [pitch], match: 'exact', role: 'note' });

export const chromaticLayouts: Readonly<Record<System, ChromaticLayout>> = {
  B: {
    base: 41,
    shift: -1,
    rowCount: 5,
    rows: [
      { row: 1, from: 0, to: 20 },
      { row: 2, from: 0, to: 21 },
      { row: 3, from: 1, to: 21 },
      { row: 4, from: 1, to: 21 },
      { row: 5, from: 1, to: 21 },
    ],
  },
  C: {
    base: 39,
    shift: 1,
    rowCount: 5,
    rows: [
      { row: 1, from: 1, to: 21 },
      { row: 2, from: 0, to: 21 },
      { row: 3, from: 0, to: 20 },
      { row: 4, from: 0, to: 20 },
      { row: 5, from: 0, to: 20 },
    ],
  },
};

export const freeBassLayouts: Readonly<Record<System, FreeBassLayout>> = {
  B: { base: 27, shift: 1, columns: 20, firstRow: 3, rows: [3, 4, 5, 6], low: 28, high: 85 },
  C: { base: 29, shift: -1, columns: 20, firstRow: 3, rows: [3, 4, 5, 6], low: 28, high: 85 },
};

const stradellaBase = { columns: 20, stepDown: -7, bassLow: 29, chordLow: 55 } as const;

export const stradellaLayouts: Readonly<Record<'button' | 'piano', StradellaLayout>> = {
  button: { ...stradellaBase, firstRoot: 5, diminishedShift: 1 },
  piano: { ...stradellaBase, firstRoot: 10, diminishedShift: 0 },
};

export function chromaticButtons(layout: ChromaticLayout): GeneratedButtons {
  const buttons: Button[] = [];
  const map: Record<string, Sound> = {};
  for (const { row, from, to } of layout.rows) {
    for (let c = from; c <= to; c++) {
      const id = buttonId('R', row, c);
      buttons.push({
        id,
        row,
        col: c,
        x: layout.rowCount - row,
        y: c + (layout.shift * (row - 1)) / 2,
        shape: 'round',
      });
      map[id] = note(layout.base + 3 * c + layout.shift * (row - 1));
    }
  }
  return { buttons, map };
}

const BLACK_CLASSES = new Set([1, 3, 6, 8, 10]);

export function pianoKeys(lowest: number, highest: number): GeneratedButtons {
  const buttons: Button[] = [];
  const map: Record<string, Sound> = {};
  let w = -1;
  for (let k = lowest; k <= highest; k++) {
    const black = BLACK_CLASSES.has(positiveMod(k, 12));
    if (!black) w++;
    const id = `R-k${k}`;
    buttons.push({ id, row: 1, col: k - lowest, x: 0, y: black ? w + 0.5 : w, shape: black ? 'black' : 'white' });
    map[id] = note(k);
  }
  return { buttons, map };
}

const STRADELLA_ROLES: readonly SoundRole[] = ['counterbass', 'bass', 'major', 'minor', 'seventh', 'diminished'];

const CHORD_INTERVALS: Readonly<Partial<Record<SoundRole, readonly number[]>>> = {
  major: [0, 4, 7],
  minor: [0, 3, 7],
  seventh: [0, 4, 10],
  diminished: [0, 3, 9],
};

/** The sound of a Stradella button whose column has the root class `r`. */
export function stradellaSound(layout: StradellaLayout, role: SoundRole, r: number): Sound {
  if (role === 'bass' || role === 'counterbass') {
    const root = role === 'bass' ? r : positiveMod(r + 4, 12);
    const p = pitchAtOrAbove(root, layout.bassLow);
    return { pitches: [p, p + 12], match: 'pitchClass', role, root };
  }
  const root = role === 'diminished' ? positiveMod(r + 7 * layout.diminishedShift, 12) : r;
  const pitches = (CHORD_INTERVALS[role] ?? [])
    .map((i) => pitchAtOrAbove(root + i, layout.chordLow))
    .sort((a, b) => a - b);
  return { pitches, match: 'pitchClass', role, root };
}

export function stradellaButtons(layout: StradellaLayout): GeneratedButtons {
  const buttons: Button[] = [];
  const map: Record<string, Sound> = {};
  STRADELLA_ROLES.forEach((role, index) => {
    const row = index + 1;
    for (let c = 0; c < layout.columns; c++) {
      const r = positiveMod(layout.firstRoot + layout.stepDown * c, 12);
      const id = buttonId('L', row, c);
      const button: Button = { id, row, col: c, x: row - 1, y: c - (row - 1) / 2, shape: 'round' };
      // Guide markers on the C, E and G♯ basses.
      if (role === 'bass' && (r === 0 || r === 4 || r === 8)) button.marker = true;
      buttons.push(button);
      map[id] = stradellaSound(layout, role, r);
    }
  });
  return { buttons, map };
}

export function freeBassSounds(layout: FreeBassLayout): Record<string, Sound> {
  const map: Record<string, Sound> = {};
  for (const row of layout.rows) {
    for (let c = 0; c < layout.columns; c++) {
      const p = layout.base + 3 * (layout.columns - 1 - c) + layout.shift * (row - layout.firstRow);
      if (p >= layout.low && p <= layout.high) map[buttonId('L', row, c)] = note(p);
    }
  }
  return map;
}

export function converterHand(stradella: GeneratedButtons, system: System): Hand {
  const selective: Record<string, Sound> = {};
  for (const b of stradella.buttons) {
    if (b.row <= 2) selective[b.id] = stradella.map[b.id]!;
  }
  Object.assign(selective, freeBassSounds(freeBassLayouts[system]));
  const ready: Mode = { id: 'ready', name: { uk: 'Готова', en: 'Stradella' }, map: stradella.map };
  const free: Mode = { id: 'selective', name: { uk: 'Виборна', en: 'Free bass' }, map: selective, auxiliaryRows: [6] };
  return {
    kind: 'converter',
    fingers: FINGERS(),
    rowFingers: { 3: 2, 4: 3, 5: 4 },
    buttons: stradella.buttons,
    modes: [ready, free],
  };
}

export function buttonAccordion(system: System): Instrument {
  const right = chromaticButtons(chromaticLayouts[system]);
  return {
    id: system === 'B' ? 'button-accordion-b' : 'button-accordion-c',
    name: { uk: `Кнопковий акордеон, гриф ${system}`, en: `Button accordion, ${system}-griff` },
    family: 'button',
    rightHand: {
      kind: 'chromatic',
      fingers: FINGERS(),
      rowFingers: { 1: 4, 2: 3, 3: 2 },
      buttons: right.buttons,
      modes: [{ id: 'main', name: keyboardName(), map: right.map, auxiliaryRows: [4, 5] }],
    },
    leftHand: converterHand(stradellaButtons(stradellaLayouts.button), system),
    registers: buttonRegisterSet(),
    sound: { velocity: 100 },
  };
}

export function pianoAccordion(): Instrument {
  const right = pianoKeys(53, 93);
  return {
    id: 'piano-accordion',
    name: { uk: 'Клавішний акордеон', en: 'Piano accordion' },
    family: 'piano',
    rightHand: {
      kind: 'piano',
      fingers: FINGERS(),
      buttons: right.buttons,
      modes: [{ id: 'main', name: keyboardName(), map: right.map }],
    },
    leftHand: converterHand(stradellaButtons(stradellaLayouts.piano), 'B'),
    registers: pianoRegisterSet(),
    sound: { velocity: 100 },
  };
}

export type BuiltInId = 'button-accordion-b' | 'button-accordion-c' | 'piano-accordion';

/** The built-in factories by id, in table order; each call builds a new instrument. */
export const builtInInstruments: Readonly<Record<BuiltInId, () => Instrument>> = Object.freeze({
  'button-accordion-b': () => buttonAccordion('B'),
  'button-accordion-c': () => buttonAccordion('C'),
  'piano-accordion': () => pianoAccordion(),
});

export function isBuiltInId(id: unknown): id is BuiltInId {
  return typeof id === 'string' && Object.hasOwn(builtInInstruments, id);
}
