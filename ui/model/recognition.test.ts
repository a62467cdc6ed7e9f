import { describe, expect, it } from 'vitest';
import { builtInInstruments } from './builtins';
import type { BuiltInId } from './builtins';
import { findMode } from './instrument';
import { compactJson, parseJson } from './json';
import { instrumentSignature, matchBuiltIn, recognizeInstrument } from './recognition';
import type { Instrument, Sound } from './types';

/** A built-in as a piece file holds it: written out and read back. */
const fileOf = (id: BuiltInId): Instrument => parseJson(compactJson(builtInInstruments[id]())) as Instrument;

const reversed = <T>(map: Record<string, T>): Record<string, T> => Object.fromEntries(Object.entries(map).reverse());

describe('recognizeInstrument', () => {
  it.each(Object.keys(builtInInstruments) as BuiltInId[])('recognises %s read from a file', (id) => {
    expect(recognizeInstrument(fileOf(id))).toBe(id);
  });

  it.each([
    [
      'names, family, registers and sound',
      (i: Instrument) => {
        i.name = { en: 'Mine' };
        i.family = 'piano';
        delete i.registers;
        delete i.sound;
      },
    ],
    [
      'fingers, row fingers, kinds and the right auxiliary rows',
      (i: Instrument) => {
        i.rightHand.fingers = [1, 2];
        delete i.rightHand.rowFingers;
        i.leftHand.kind = 'chromatic';
        delete findMode(i.rightHand, 'main')!.auxiliaryRows;
      },
    ],
    [
      'rows, columns, shapes and markers',
      (i: Instrument) => {
        for (const b of [...i.rightHand.buttons, ...i.leftHand.buttons]) {
          b.row += 1;
          b.col = 0;
          b.shape = 'white';
          b.marker = true;
        }
      },
    ],
    [
      'the left buttons positions',
      (i: Instrument) => {
        for (const b of i.leftHand.buttons) b.x += 3;
      },
    ],
    [
      'the free-bass map',
      (i: Instrument) => {
        const selective = findMode(i.leftHand, 'selective')!;
        selective.map = reversed(selective.map);
        selective.map['L-r3-c0'] = { pitches: [20], match: 'exact', role: 'note' };
      },
    ],
    [
      'an emptied auxiliary rows list on the free-bass mode',
      (i: Instrument) => {
        const selective = findMode(i.leftHand, 'selective')!;
        selective.auxiliaryRows = [];
        selective.map = {};
      },
    ],
  ])('still recognises button-accordion-b with other %s', (_what, change) => {
    const file = fileOf('button-accordion-b');
    change(file);
    expect(recognizeInstrument(file)).toBe('button-accordion-b');
  });

  it.each([
    [
      'right-hand map entries in another order',
      (i: Instrument) => {
        const main = findMode(i.rightHand, 'main')!;
        main.map = reversed(main.map);
      },
    ],
    [
      'the members of one sound in another order',
      (i: Instrument) => {
        const main = findMode(i.rightHand, 'main')!;
        const { pitches, match, role } = main.map['R-r3-c7']!;
        main.map['R-r3-c7'] = { match, pitches, role };
      },
    ],
    [
      'one right button moved',
      (i: Instrument) => {
        i.rightHand.buttons[0]!.y += 0.5;
      },
    ],
    [
      'one right button missing',
      (i: Instrument) => {
        i.rightHand.buttons.pop();
      },
    ],
    [
      'a Stradella chord voiced differently',
      (i: Instrument) => {
        findMode(i.leftHand, 'ready')!.map['L-r3-c11']!.pitches = [48, 52, 55];
      },
    ],
    [
      'the free-bass mode without auxiliary rows',
      (i: Instrument) => {
        const selective = findMode(i.leftHand, 'selective')!;
        delete selective.auxiliaryRows;
        selective.map = {};
      },
    ],
    [
      'the left modes in another order',
      (i: Instrument) => {
        i.leftHand.modes.reverse();
      },
    ],
    [
      'another mode id',
      (i: Instrument) => {
        i.rightHand.modes[0]!.id = 'keys';
      },
    ],
  ])('does not recognise button-accordion-b with %s', (_what, change) => {
    const file = fileOf('button-accordion-b');
    change(file);
    expect(recognizeInstrument(file)).toBeUndefined();
  });

  it('goes by layout, not by the id the file gives', () => {
    const file = fileOf('button-accordion-b');
    file.id = 'button-accordion-c';
    expect(recognizeInstrument(file)).toBe('button-accordion-b');
    file.id = 'constructor';
    expect(recognizeInstrument(file)).toBe('button-accordion-b');
  });

  it('compares numbers by value', () => {
    const text = compactJson(builtInInstruments['button-accordion-b']())
      .replace('"x":4,', '"x":4.0,')
      .replace('"y":-0.5,', '"y":-5e-1,');
    expect(text).toContain('-5e-1');
    expect(recognizeInstrument(parseJson(text) as Instrument)).toBe('button-accordion-b');
  });

  it('tells maps keyed by integer-like ids apart by their document order', () => {
    const instrument = (first: string, second: string): Instrument =>
      parseJson(
        `{"rightHand":{"buttons":[],"modes":[{"id":"main","map":{${first},${second}}}]},` +
          '"leftHand":{"buttons":[],"modes":[]}}',
      ) as Instrument;
    const five = '"5":{"pitches":[60],"match":"exact","role":"note"}';
    const x = '"x":{"pitches":[61],"match":"exact","role":"note"}';
    expect(instrumentSignature(instrument(x, five))).toContain(`{${x},${five}}`);
    expect(instrumentSignature(instrument(x, five))).not.toBe(instrumentSignature(instrument(five, x)));
  });

  it.each([
    ['without a right hand', (i: Record<string, unknown>) => delete i.rightHand],
    ['with a left hand that is not a record', (i: Record<string, unknown>) => (i.leftHand = 'L')],
    ['with a hand without buttons', (i: Instrument) => delete (i.leftHand as Partial<Instrument['leftHand']>).buttons],
    ['with a hand without modes', (i: Instrument) => delete (i.rightHand as Partial<Instrument['rightHand']>).modes],
    [
      'with a mode without a map',
      (i: Instrument) => delete (i.leftHand.modes[1] as Partial<Instrument['leftHand']['modes'][1]>).map,
    ],
    ['with a mode whose map is null', (i: Instrument) => ((i.rightHand.modes[0] as { map: unknown }).map = null)],
  ] as Array<[string, (i: never) => void]>)('fails for an instrument %s', (_what, change) => {
    const file = fileOf('piano-accordion');
    change(file as never);
    expect(() => matchBuiltIn(file)).toThrow(TypeError);
  });
});

describe('matchBuiltIn', () => {
  it('puts a fresh built-in in the place of a recognised instrument', () => {
    const file = fileOf('button-accordion-b');
    file.id = 'button-accordion-c';
    file.name = { en: 'Mine' };
    file.registers = { right: [], left: [] };
    const first = matchBuiltIn(file).instrument;
    expect(first).toEqual(builtInInstruments['button-accordion-b']());
    expect(matchBuiltIn(file).instrument).not.toBe(first);
  });

  it('keeps an unrecognised instrument, with the family of its right hand', () => {
    for (const [id, family] of [
      ['piano-accordion', 'piano'],
      ['button-accordion-c', 'button'],
    ] as const) {
      const file = fileOf(id);
      file.family = 'harp' as Instrument['family'];
      const main = findMode(file.rightHand, 'main')!;
      main.map = reversed(main.map);
      const match = matchBuiltIn(file);
      expect(match.instrument).toEqual({ ...file, family });
      expect(file.family).toBe('harp');
      expect(match.button('R', 'main', 'R-anything')).toBe('R-anything');
      expect(match.button('L', 'selective', 'L-r6-c0')).toBe('L-r6-c0');
    }
  });

  describe('carrying presses over', () => {
    // The file's free bass sounds other pitches on some buttons than the built-in's.
    const file = fileOf('button-accordion-b');
    const free = findMode(file.leftHand, 'selective')!.map;
    const note = (pitch: number): Sound => ({ pitches: [pitch], match: 'exact', role: 'note' });
    free['L-r4-c5'] = note(36); // built-in: row 3 column 16 and row 6 column 17
    free['L-r6-c2'] = note(36);
    free['L-r5-c5'] = note(20); // no built-in button sounds it
    free['L-r6-c0'] = note(40); // silent in the built-in
    free['L-r5-c7'] = { pitches: [], match: 'exact', role: 'note' };
    delete free['L-r3-c3'];
    const { button } = matchBuiltIn(file);

    it.each([
      ['moves a press to the built-in button of its pitch, before row 6', 'L', 'selective', 'L-r4-c5', 'L-r3-c16'],
      ['moves a row-6 press to row 3 as well', 'L', 'selective', 'L-r6-c2', 'L-r3-c16'],
      ['moves a press on a button silent in the built-in', 'L', 'selective', 'L-r6-c0', 'L-r4-c15'],
      ['keeps a button that sounds the same pitch in both, even on row 6', 'L', 'selective', 'L-r6-c17', 'L-r6-c17'],
      ['keeps a press whose pitch the built-in lacks', 'L', 'selective', 'L-r5-c5', 'L-r5-c5'],
      ['keeps a press of a sound without pitches', 'L', 'selective', 'L-r5-c7', 'L-r5-c7'],
      ['keeps a press of a button silent in the file', 'L', 'selective', 'L-r3-c3', 'L-r3-c3'],
      ['keeps Stradella presses', 'L', 'ready', 'L-r2-c11', 'L-r2-c11'],
      ['keeps presses in an unknown mode', 'L', 'other', 'L-r4-c5', 'L-r4-c5'],
      ['reads any letter but R as the left hand', 'X', 'selective', 'L-r4-c5', 'L-r3-c16'],
      ['keeps right-hand presses that already agree', 'R', 'main', 'R-r4-c7', 'R-r4-c7'],
    ])('%s', (_what, hand, mode, id, expected) => {
      expect(button(hand, mode, id)).toBe(expected);
    });
  });
});
