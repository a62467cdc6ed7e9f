import { strToU8 } from 'fflate';
import { describe, expect, it } from 'vitest';
import { builtInInstruments } from './builtins';
import { buttonSound } from './instrument';
import { PieceError, leftModeAt, pieceErrorCodes, pieceVersions } from './piece';
import type { Piece, ScoreEvent } from './documents';
import type { PieceErrorCode } from './piece';
import { readPiece } from './reader';
import { validatePiece } from './validate';
import { pieceEntries, writeArchive } from './testing/archive';
import { samplePiece } from './testing/pieces';
import { writeZip } from './testing/zip-writer';

type Entries = Record<string, unknown>;

/** The sample piece's entries, changed by `edit` before they are packed. */
function archiveWith(edit: (entries: Entries, docs: Piece) => void): Uint8Array {
  const docs = samplePiece();
  const entries = pieceEntries(docs);
  edit(entries, docs);
  return writeArchive(entries);
}

function failure(bytes: Uint8Array): unknown {
  try {
    readPiece(bytes);
  } catch (err) {
    return err;
  }
  throw new Error('reading succeeded');
}

function pieceErrorOf(bytes: Uint8Array): PieceError {
  const err = failure(bytes);
  if (!(err instanceof PieceError)) throw new Error(`not a PieceError: ${String(err)}`);
  return err;
}

describe('readPiece', () => {
  it('loads a valid piece without findings and keeps the built-in instrument', () => {
    const { doc, warnings } = readPiece(archiveWith(() => {}));
    expect(warnings).toEqual([]);
    expect(doc.instrument).toEqual(builtInInstruments['button-accordion-b']());
    expect(doc.variants).toBeUndefined();
    expect(pieceVersions(doc)).toEqual([doc]);
  });

  const brokenManifest = strToU8('{"format":');
  const cases: [string, PieceErrorCode, string, Uint8Array][] = [
    [
      'bytes that are no archive',
      'not-zip',
      'file is not a zip container',
      strToU8('plain text, not an archive at all'),
    ],
    [
      'an entry with another compression method that nobody reads',
      'not-zip',
      'file is not a zip container',
      writeZip([
        { name: 'manifest.json', data: strToU8('{}') },
        { name: 'thumbnail.png', data: strToU8('x'), method: 14 },
      ]),
    ],
    ['an archive with no entries', 'missing-file', 'manifest.json is missing', writeZip([])],
    [
      'a manifest in other letter case',
      'missing-file',
      'manifest.json is missing',
      archiveWith((e) => {
        e['Manifest.json'] = e['manifest.json'];
        delete e['manifest.json'];
      }),
    ],
    [
      'a manifest inside a folder',
      'missing-file',
      'manifest.json is missing',
      archiveWith((e) => {
        e['piece/manifest.json'] = e['manifest.json'];
        delete e['manifest.json'];
      }),
    ],
    ['no score', 'missing-file', 'score.json is missing', archiveWith((e) => delete e['score.json'])],
    [
      'a manifest of zero bytes',
      'bad-json',
      'manifest.json is not valid JSON',
      archiveWith((e) => (e['manifest.json'] = new Uint8Array(0))),
    ],
    [
      'a broken manifest while the score is also missing',
      'bad-json',
      'manifest.json is not valid JSON',
      archiveWith((e) => {
        e['manifest.json'] = brokenManifest;
        delete e['score.json'];
      }),
    ],
    [
      'a broken instrument',
      'bad-json',
      'instrument.json is not valid JSON',
      archiveWith((e) => (e['instrument.json'] = strToU8('{"id":}'))),
    ],
    ['a manifest holding null', 'not-velp', 'not an .velp file', archiveWith((e) => (e['manifest.json'] = null))],
    [
      'a manifest holding a list',
      'not-velp',
      'not an .velp file',
      archiveWith((e) => (e['manifest.json'] = [{ format: 'velp' }])),
    ],
    [
      'a format in other letter case',
      'not-velp',
      'not an .velp file',
      archiveWith((e, d) => (d.manifest.format = 'VELP')),
    ],
    [
      'format version 2',
      'too-new',
      'format version 2 is newer than supported',
      archiveWith((e, d) => (d.manifest.formatVersion = 2)),
    ],
    [
      'format version 1.5',
      'too-new',
      'format version 1.5 is newer than supported',
      archiveWith((e, d) => (d.manifest.formatVersion = 1.5)),
    ],
    ['an empty tempo list', 'invalid', '1 validation errors', archiveWith((e, d) => (d.score.tempo = []))],
  ];
  it.each(cases)('refuses %s with %s', (_name, code, message, bytes) => {
    const err = pieceErrorOf(bytes);
    expect(err.code).toBe(code);
    expect(err.message).toBe(message);
    expect(err.issues).toEqual(code === 'invalid' ? [expect.objectContaining({ code: 'missing-start' })] : []);
  });

  it('meets every reading failure code', () => {
    expect(new Set(cases.map(([, , , bytes]) => pieceErrorOf(bytes).code))).toEqual(new Set(pieceErrorCodes));
  });

  it('reads the bytes when given as an ArrayBuffer', () => {
    const bytes = archiveWith(() => {});
    const buffer = new ArrayBuffer(bytes.length);
    new Uint8Array(buffer).set(bytes);
    expect(readPiece(buffer).doc.instrument.id).toBe('button-accordion-b');
  });

  it.each([undefined, null, 1])('accepts format version %s', (version) => {
    const bytes = archiveWith((e, d) => {
      if (version === undefined) delete d.manifest.formatVersion;
      else d.manifest.formatVersion = version;
    });
    expect(readPiece(bytes).warnings).toEqual([]);
  });

  it('accepts documents that start with a byte-order mark', () => {
    const bytes = archiveWith((e) => {
      const json = strToU8(JSON.stringify(e['manifest.json']));
      e['manifest.json'] = new Uint8Array([0xef, 0xbb, 0xbf, ...json]);
    });
    expect(readPiece(bytes).doc.manifest.format).toBe('velp');
  });

  it('carries the error-level findings of an invalid piece, in order', () => {
    const err = pieceErrorOf(
      archiveWith((e, d) => {
        d.score.ppq = 0;
        d.score.events[0]!.pitches = [61];
        d.score.events[1]!.finger = null;
      }),
    );
    expect(err.code).toBe('invalid');
    expect(err.issues.map((i) => i.code)).toEqual(['bad-ppq', 'pitch-mismatch']);
    expect(err.message).toBe('2 validation errors');
  });

  it.each([
    ['a score without tempo', (e: Entries, d: Piece) => delete (d.score as Partial<typeof d.score>).tempo],
    ['events that are not records', (e: Entries, d: Piece) => ((d.score.events as unknown[])[0] = 5)],
    [
      'an instrument without a left hand',
      (e: Entries, d: Piece) => delete (d.instrument as Partial<typeof d.instrument>).leftHand,
    ],
    ['an instrument that is a list', (e: Entries) => (e['instrument.json'] = [])],
    [
      'a pressed hand without fingers',
      (e: Entries, d: Piece) => {
        // One button fewer keeps the instrument from being recognised and replaced.
        d.instrument.rightHand.buttons = d.instrument.rightHand.buttons.slice(0, -1);
        delete (d.instrument.rightHand as Partial<typeof d.instrument.rightHand>).fingers;
      },
    ],
    [
      'a sounding press without pitches',
      (e: Entries, d: Piece) => delete (d.score.events[0] as Partial<ScoreEvent>).pitches,
    ],
  ])('fails with a plain error on %s', (_name, edit) => {
    const err = failure(archiveWith(edit));
    expect(err).toBeInstanceOf(Error);
    expect(err).not.toBeInstanceOf(PieceError);
    expect((err as Error).constructor).toBe(Error);
  });

  it('judges registers on the instrument in use: a recognised one brings the built-in set', () => {
    const broken = (e: Entries, d: Piece): void => {
      (d.instrument as { registers: unknown }).registers = { right: 'none' };
    };
    expect(readPiece(archiveWith(broken)).doc.instrument.registers?.right).toHaveLength(10);
    const err = failure(
      archiveWith((e, d) => {
        broken(e, d);
        d.instrument.rightHand.buttons = d.instrument.rightHand.buttons.slice(0, -1);
      }),
    );
    expect((err as Error).constructor).toBe(Error);
  });

  it('loads a piece whose only findings are a missing finger and an unlisted register, with two warnings', () => {
    const { warnings } = readPiece(
      archiveWith((e, d) => {
        d.score.events[2]!.finger = null;
        d.score.registers = { right: [{ tick: 0, register: 'kazoo' }] };
      }),
    );
    expect(warnings.map((w) => [w.level, w.code])).toEqual([
      ['warning', 'unknown-register'],
      ['warning', 'missing-finger'],
    ]);
  });

  it('replaces a recognised instrument by the built-in, whatever the file names it', () => {
    const { doc } = readPiece(
      archiveWith((e, d) => {
        d.instrument.name = { en: 'My accordion' };
        d.instrument.id = 'button-accordion-c';
        delete d.instrument.registers;
      }),
    );
    expect(doc.instrument).toEqual(builtInInstruments['button-accordion-b']());
  });

  it('moves a free-bass press to the built-in button of its pitch and validates it against the built-in', () => {
    const docs = samplePiece();
    const selective = docs.instrument.leftHand.modes[1]!;
    // The file's free-bass map gives L-r3-c0 the pitch that the built-in gives L-r4-c1.
    const moved = buttonSound(docs.instrument.leftHand, 'selective', 'L-r4-c1')!;
    selective.map = { ...selective.map, 'L-r3-c0': { ...moved, pitches: [...moved.pitches] } };
    const late = docs.score.leftMode[1]!.tick + 10_000;
    docs.score.events.push({
      id: 'free',
      hand: 'L',
      tick: late,
      dur: 100,
      button: 'L-r3-c0',
      pitches: [...moved.pitches],
      finger: 2,
    });
    const { doc } = readPiece(writeArchive(pieceEntries(docs)));
    expect(leftModeAt(doc, late)).toBe('selective');
    expect(doc.instrument).toEqual(builtInInstruments['button-accordion-b']());
    expect(doc.score.events.at(-1)?.button).toBe('L-r4-c1');
  });

  it('keeps an unrecognised instrument, with its family taken from its right hand', () => {
    const { doc } = readPiece(
      archiveWith((e, d) => {
        d.instrument.rightHand.modes[0]!.map = Object.fromEntries(
          Object.entries(d.instrument.rightHand.modes[0]!.map).reverse(),
        );
        d.instrument.family = 'piano';
      }),
    );
    expect(doc.instrument.id).toBe('button-accordion-b');
    expect(doc.instrument.family).toBe('button');
    expect(Object.keys(doc.instrument.rightHand.modes[0]!.map)[0]).toBe('R-r5-c21');
  });
});

describe('variants', () => {
  const piano = (): { instrument: unknown; score: unknown } => {
    const instrument = builtInInstruments['piano-accordion']();
    const sound = buttonSound(instrument.rightHand, 'main', 'R-k60')!;
    const docs = samplePiece();
    const events = [{ id: 1, hand: 'R', tick: 0, dur: 960, button: 'R-k60', pitches: sound.pitches, finger: 1 }];
    return { instrument, score: { ...docs.score, events } };
  };

  it('lists the main piece, then each kept variant with the main manifest', () => {
    const bVariant = samplePiece(6);
    const bytes = archiveWith((e) => {
      e['variants.json'] = [piano(), { instrument: bVariant.instrument, score: bVariant.score }];
    });
    const { doc } = readPiece(bytes);
    const versions = pieceVersions(doc);
    expect(versions.map((v) => v.instrument.id)).toEqual([
      'button-accordion-b',
      'piano-accordion',
      'button-accordion-b',
    ]);
    expect(versions[1]?.manifest).toBe(doc.manifest);
    expect(versions[1]).not.toHaveProperty('variants');
  });

  it('reads each variant on its instrument in use: a recognised one becomes the built-in and its presses move to its buttons', () => {
    // The piano accordion spelled otherwise: another id and name, no registers, a wrong family.
    const pianoVariant = piano() as { instrument: Record<string, unknown> };
    Object.assign(pianoVariant.instrument, { id: 'my-piano', name: { en: 'My piano' }, family: 'button', maker: 'x' });
    delete pianoVariant.instrument.registers;
    // The B-griff accordion whose free-bass map gives L-r3-c0 the pitch that the built-in gives L-r4-c1.
    const bGriff = samplePiece();
    const selective = bGriff.instrument.leftHand.modes[1]!;
    const moved = buttonSound(bGriff.instrument.leftHand, 'selective', 'L-r4-c1')!;
    selective.map = { ...selective.map, 'L-r3-c0': { ...moved, pitches: [...moved.pitches] } };
    const late = bGriff.score.leftMode[1]!.tick + 10_000;
    bGriff.score.events.push({
      id: 'free',
      hand: 'L',
      tick: late,
      dur: 100,
      button: 'L-r3-c0',
      pitches: [...moved.pitches],
      finger: 2,
    });

    const { doc } = readPiece(
      archiveWith((e) => (e['variants.json'] = [pianoVariant, { instrument: bGriff.instrument, score: bGriff.score }])),
    );
    const [piano2, b2] = doc.variants ?? [];
    expect(piano2?.instrument).toEqual(builtInInstruments['piano-accordion']());
    expect(b2?.instrument).toEqual(builtInInstruments['button-accordion-b']());
    expect(b2?.score.events.at(-1)?.button).toBe('L-r4-c1');
  });

  it("keeps a variant with warnings and reports only the main piece's", () => {
    const warned = piano() as { score: { events: Array<{ finger: number | null }>; registers?: unknown } };
    warned.score.events[0]!.finger = null;
    warned.score.registers = { right: [{ tick: 0, register: 'kazoo' }] };
    const { doc, warnings } = readPiece(archiveWith((e) => (e['variants.json'] = [warned])));
    expect(warnings).toEqual([]);
    const variant = pieceVersions(doc)[1]!;
    expect(validatePiece(variant).map((i) => [i.level, i.code])).toEqual([
      ['warning', 'unknown-register'],
      ['warning', 'missing-finger'],
    ]);
  });

  it('drops a variant with a validation error and entries without an instrument or events, keeping the rest', () => {
    const bad = piano() as { score: { ppq: number } };
    bad.score.ppq = -1;
    const noEvents = piano() as { score: { events?: unknown } };
    delete noEvents.score.events;
    const bytes = archiveWith((e) => {
      e['variants.json'] = [bad, { score: piano().score }, noEvents, piano()];
    });
    const { doc, warnings } = readPiece(bytes);
    expect(doc.variants?.map((v) => v.instrument.id)).toEqual(['piano-accordion']);
    expect(warnings).toEqual([]);
  });

  it.each([
    ['broken JSON', strToU8('[{')],
    ['a record instead of a list', { instrument: {}, score: {} }],
    ['an entry that is not a record', [null]],
    [
      'a variant lacking a member the validator needs',
      [{ instrument: builtInInstruments['piano-accordion'](), score: { events: [] } }],
    ],
  ])('loads the piece with no variants when variants.json holds %s', (_name, value) => {
    const { doc } = readPiece(archiveWith((e) => (e['variants.json'] = value)));
    expect(doc.variants).toEqual([]);
    expect(pieceVersions(doc)).toEqual([doc]);
  });
});

describe('leftModeAt', () => {
  it('takes the last change at or before the tick, else the first left-hand mode', () => {
    const { doc } = readPiece(
      archiveWith((e, d) => {
        d.score.leftMode = [
          { tick: 960, mode: 'selective' },
          { tick: 1920, mode: 'ready' },
          { tick: 1920, mode: 'selective' },
        ];
        d.score.events = [];
      }),
    );
    expect([0, 959, 960, 1919, 1920, 5000].map((t) => leftModeAt(doc, t))).toEqual([
      'ready',
      'ready',
      'selective',
      'selective',
      'selective',
      'selective',
    ]);
  });
});
