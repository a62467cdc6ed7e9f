// Reads a ".velp" archive: unpack, parse, check format and version, put a recognised
// instrument's built-in in its place, validate, and read the optional variants.
// Fails with a PieceError, or with a plain Error when a document lacks a member that
// reading needs (the shell shows the latter as a generic load failure).
import { decodeUtf8, parseJson } from './json';
import type { Manifest, Piece, PieceLoadResult, Score, ValidationIssue, Variant } from './documents';
import { PieceError, remapToBuiltIn, supportedFormatVersion } from './piece';
import type { Instrument } from './types';
import { validatePiece } from './validate';
import { unzip } from './zip';

type Entries = Map<string, Uint8Array>;

export function readPiece(archive: Uint8Array | ArrayBuffer): PieceLoadResult {
  try {
    return readArchive(archive instanceof Uint8Array ? archive : new Uint8Array(archive));
  } catch (err) {
    if (err instanceof PieceError || isPlainError(err)) throw err;
    // A fault deep inside a malformed document (a type fault, a stack overflow) is
    // still only a piece that cannot be read.
    throw new Error(`piece could not be read: ${String(err)}`, { cause: err });
  }
}

function isPlainError(err: unknown): err is Error {
  return err instanceof Error && Object.getPrototypeOf(err) === Error.prototype;
}

function readArchive(bytes: Uint8Array): PieceLoadResult {
  let entries: Entries;
  try {
    entries = unzip(bytes);
  } catch {
    throw new PieceError('not-zip', 'file is not a zip container');
  }

  // Each document is looked up and parsed before the next one is looked up.
  const manifest = parseEntry(entries, 'manifest.json');
  const instrument = parseEntry(entries, 'instrument.json');
  const score = parseEntry(entries, 'score.json');

  if (!isRecord(manifest) || manifest.format !== 'velp') throw new PieceError('not-velp', 'not an .velp file');
  const version = manifest.formatVersion;
  if (typeof version === 'number' && version > supportedFormatVersion) {
    throw new PieceError('too-new', `format version ${version} is newer than supported`);
  }

  requireInstrument(instrument, 'instrument.json');
  requireScore(score, 'score.json');
  const piece: Piece = { manifest: manifest as unknown as Manifest, instrument, score };
  remapToBuiltIn(piece);
  requireRegisters(piece.instrument, 'instrument.json');
  const issues = validatePiece(piece);
  const errors = issues.filter(isError);
  if (errors.length > 0) throw new PieceError('invalid', `${errors.length} validation errors`, errors);

  const variants = entries.get('variants.json');
  if (variants !== undefined) piece.variants = readVariants(variants, piece.manifest);
  return { doc: piece, warnings: issues.filter((i) => i.level === 'warning') };
}

function parseEntry(entries: Entries, name: string): unknown {
  const bytes = entries.get(name);
  if (bytes === undefined) throw new PieceError('missing-file', `${name} is missing`);
  try {
    return parseJson(decodeUtf8(bytes));
  } catch {
    throw new PieceError('bad-json', `${name} is not valid JSON`);
  }
}

/**
 * The variants that survive: each is remapped like the main piece and kept only when
 * it validates without errors. Any other problem costs all of them, never the piece.
 */
function readVariants(bytes: Uint8Array, manifest: Manifest): Variant[] {
  try {
    const list = parseJson(decodeUtf8(bytes));
    if (!Array.isArray(list)) return [];
    const kept: Variant[] = [];
    list.forEach((entry: unknown, i) => {
      if (!isRecord(entry)) throw new Error(`variants.json: entry ${i} is not a record`);
      if (entry.instrument === undefined || entry.instrument === null) return;
      if (!isRecord(entry.score) || !Array.isArray(entry.score.events)) return;
      const { instrument, score } = entry;
      requireInstrument(instrument, `variants.json[${i}].instrument`);
      requireScore(score, `variants.json[${i}].score`);
      const piece: Piece = { manifest, instrument, score };
      remapToBuiltIn(piece);
      requireRegisters(piece.instrument, `variants.json[${i}].instrument`);
      entry.instrument = piece.instrument;
      if (!validatePiece(piece).some(isError)) kept.push(entry as unknown as Variant);
    });
    return kept;
  } catch {
    return [];
  }
}

const isError = (issue: ValidationIssue): boolean => issue.level === 'error';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// What recognition, validation and the plan walk without further checks: hands with
// buttons and modes whose sounds carry pitches, and the score's timed lists of records.

function requireInstrument(value: unknown, name: string): asserts value is Instrument {
  if (!isRecord(value)) throw new Error(`${name}: not a record`);
  for (const side of ['rightHand', 'leftHand'] as const) {
    const hand = value[side];
    if (!isRecord(hand)) throw new Error(`${name}: ${side} is not a record`);
    if (!isListOf(hand.buttons, hasId)) throw new Error(`${name}: ${side}.buttons must be records with an id`);
    if (!isListOf(hand.modes, (m) => hasId(m) && isRecord(m.map) && Object.values(m.map).every(isSound))) {
      throw new Error(`${name}: ${side}.modes must be records with an id and a map of sounds with pitches`);
    }
  }
}

/** Checked on the instrument in use: a recognised one has the built-in's registers. */
function requireRegisters(instrument: Instrument, name: string): void {
  const registers: unknown = instrument.registers;
  if (registers === undefined || registers === null) return;
  if (!isRecord(registers) || !isListOf(registers.right, hasId) || !isListOf(registers.left, hasId)) {
    throw new Error(`${name}: registers must hold right and left lists of records with an id`);
  }
}

function requireScore(value: unknown, name: string): asserts value is Score {
  if (!isRecord(value)) throw new Error(`${name}: not a record`);
  for (const member of ['tempo', 'timeSignatures', 'expression', 'leftMode', 'events'] as const) {
    if (!isListOf(value[member], isAny)) throw new Error(`${name}: ${member} must be a list of records`);
  }
  const changes = value.registers;
  if (changes === undefined || changes === null) return;
  if (!isRecord(changes)) throw new Error(`${name}: registers must be a record`);
  for (const side of ['right', 'left'] as const) {
    const list = changes[side];
    if (list !== undefined && list !== null && !isListOf(list, isAny)) {
      throw new Error(`${name}: registers.${side} must be a list of records`);
    }
  }
}

const hasId = (r: Record<string, unknown>): boolean => r.id !== undefined;
const isAny = (): boolean => true;

function isSound(value: unknown): boolean {
  return isRecord(value) && Array.isArray(value.pitches) && value.pitches.every((p) => typeof p === 'number');
}

function isListOf(value: unknown, test: (item: Record<string, unknown>) => boolean): boolean {
  return Array.isArray(value) && value.every((item) => isRecord(item) && test(item));
}
