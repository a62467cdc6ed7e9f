// Reads a ".velp" archive: unpack, parse, check format and version, put a recognised
// instrument's built-in in its place, validate, and read the optional variants.
// Fails with a PieceError, or with a plain Error when a document lacks a member that
// reading needs (the shell shows the latter as a generic load failure).
//
// This is the one place where parsed JSON becomes the typed documents. Members of the
// wrong kind are not refused here but made neutral, so that the validator judges
// their values: a number that is not one becomes NaN (which no check accepts), a
// text that is not one becomes the empty text, a finger that is neither a number nor
// null becomes NaN. Optional members of the wrong kind count as absent.
import type {
  EventId,
  Manifest,
  Piece,
  PieceLoadResult,
  Score,
  UncheckedPiece,
  UncheckedScore,
  UncheckedScoreEvent,
  ValidationIssue,
  Variant,
} from './documents';
import { decodeUtf8, isRecord, parseJson } from './json';
import { PieceError, remapToBuiltIn, supportedFormatVersion } from './piece';
import type { Hand, HandLetter, Instrument, LocalizedText } from './types';
import { validatePiece } from './validate';
import { unzip } from './zip';

type Entries = Map<string, Uint8Array>;
type JsonRecord = Record<string, unknown>;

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

  // Each document is looked up and parsed before the next one is looked up. Only the
  // instrument's member order matters (recognition and names read it); the manifest and
  // the score are rebuilt member by member below, so the engine's parser serves them.
  const manifest = parseEntry(entries, 'manifest.json', JSON.parse);
  const instrument = parseEntry(entries, 'instrument.json', parseJson);
  const score = parseEntry(entries, 'score.json', JSON.parse);

  if (!isRecord(manifest) || manifest.format !== 'velp') throw new PieceError('not-velp', 'not an .velp file');
  const version = manifest.formatVersion;
  if (typeof version === 'number' && version > supportedFormatVersion) {
    throw new PieceError('too-new', `format version ${version} is newer than supported`);
  }

  const piece = usablePiece(readManifest(manifest), instrument, score, 'instrument.json', 'score.json');
  const issues = validatePiece(piece);
  if (!isPlayable(piece, issues)) {
    const errors = issues.filter(isError);
    throw new PieceError('invalid', `${errors.length} validation errors`, errors);
  }

  const variants = entries.get('variants.json');
  if (variants !== undefined) piece.variants = readVariants(variants, piece.manifest);
  return { doc: piece, warnings: issues.filter((i) => i.level === 'warning') };
}

function parseEntry(entries: Entries, name: string, parse: (text: string) => unknown): unknown {
  const bytes = entries.get(name);
  if (bytes === undefined) throw new PieceError('missing-file', `${name} is missing`);
  try {
    return parse(decodeUtf8(bytes));
  } catch {
    throw new PieceError('bad-json', `${name} is not valid JSON`);
  }
}

/**
 * The documents as a piece on the instrument in use, ready for validation: the file's
 * instrument is recognised and replaced first, and the members that reading needs are
 * then required of the instrument that stays.
 */
function usablePiece(
  manifest: Manifest,
  instrument: unknown,
  score: unknown,
  instrumentName: string,
  scoreName: string,
): UncheckedPiece {
  requireHands(instrument, instrumentName);
  const piece: UncheckedPiece = { manifest, instrument, score: readScore(score, scoreName) };
  remapToBuiltIn(piece);
  requireRegisters(piece.instrument, instrumentName);
  requireFingers(piece, instrumentName);
  return piece;
}

/**
 * A piece whose findings hold no error is a `Piece`: the validator has found every
 * event's hand to be "R" or "L" ("bad-hand") and every event's button to sound the
 * event's pitches ("silent-button", "pitch-mismatch"; missing pitches fail reading).
 */
function isPlayable(piece: UncheckedPiece, issues: readonly ValidationIssue[]): piece is Piece {
  return !issues.some(isError);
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
      const name = `variants.json[${i}]`;
      const piece = usablePiece(manifest, entry.instrument, entry.score, `${name}.instrument`, `${name}.score`);
      if (isPlayable(piece, validatePiece(piece))) kept.push({ instrument: piece.instrument, score: piece.score });
    });
    return kept;
  } catch {
    return [];
  }
}

const isError = (issue: ValidationIssue): boolean => issue.level === 'error';

// ---- What the documents must hold: missing, it is a plain Error. ----------------------
// Recognition, validation and the plan walk these without further checks: hands with
// buttons and modes whose sounds carry pitches, reeds on the registers in use, fingers
// on every hand that a press names, and the score's timed lists of records. The
// instrument's descriptive members (names, positions, shapes) are taken as they stand.

function requireHands(value: unknown, name: string): asserts value is Instrument {
  if (!isRecord(value)) throw new Error(`${name}: not a record`);
  for (const side of ['rightHand', 'leftHand'] as const) {
    const hand = value[side];
    if (!isRecord(hand)) throw new Error(`${name}: ${side} is not a record`);
    if (!isListOf(hand.buttons, hasId)) throw new Error(`${name}: ${side}.buttons must be records with a text id`);
    if (!isListOf(hand.modes, (m) => hasId(m) && isRecord(m.map) && Object.values(m.map).every(isSound))) {
      throw new Error(`${name}: ${side}.modes must be records with a text id and a map of sounds with pitches`);
    }
  }
}

/** Checked on the instrument in use: a recognised one has the built-in's registers. */
function requireRegisters(instrument: Instrument, name: string): void {
  const registers: unknown = instrument.registers;
  if (registers === undefined || registers === null) return;
  const isRegister = (r: JsonRecord): boolean =>
    hasId(r) && isListOf(r.reeds, (reed) => typeof reed.offset === 'number');
  if (!isRecord(registers) || !isListOf(registers.right, isRegister) || !isListOf(registers.left, isRegister)) {
    throw new Error(
      `${name}: registers must hold right and left lists of records with a text id and reeds with an offset`,
    );
  }
}

/**
 * A list of fingers on each hand that a press names, on the instrument in use; an entry
 * that is not a number becomes NaN, which no press can name. A hand nobody presses
 * needs none and gets an empty list.
 */
function requireFingers(piece: UncheckedPiece, name: string): void {
  const pressed = { R: false, L: false };
  for (const event of piece.score.events) {
    if (event.hand === 'R' || event.hand === 'L') pressed[event.hand] = true;
    if (pressed.R && pressed.L) break;
  }
  const hands: Array<[HandLetter, Hand]> = [
    ['R', piece.instrument.rightHand],
    ['L', piece.instrument.leftHand],
  ];
  for (const [letter, hand] of hands) {
    const fingers: unknown = hand.fingers;
    if (Array.isArray(fingers)) hand.fingers = fingers.map(number);
    else if (pressed[letter]) throw new Error(`${name}: hand ${letter} has no list of fingers`);
    else hand.fingers = [];
  }
}

const hasId = (r: JsonRecord): boolean => typeof r.id === 'string';

function isSound(value: unknown): boolean {
  return isRecord(value) && Array.isArray(value.pitches) && value.pitches.every((p) => typeof p === 'number');
}

// ---- JSON to documents -----------------------------------------------------------------

function readManifest(raw: JsonRecord): Manifest {
  const manifest: Manifest = { format: text(raw.format) };
  const version = raw.formatVersion;
  if (typeof version === 'number' || version === null) manifest.formatVersion = version;
  if (isRecord(raw.createdWith))
    manifest.createdWith = { app: text(raw.createdWith.app), version: text(raw.createdWith.version) };
  if (isRecord(raw.meta)) {
    const meta: NonNullable<Manifest['meta']> = {};
    if (isRecord(raw.meta.title)) meta.title = localizedText(raw.meta.title);
    if (typeof raw.meta.composer === 'string') meta.composer = raw.meta.composer;
    manifest.meta = meta;
  }
  if (typeof raw.lengthTicks === 'number') manifest.lengthTicks = raw.lengthTicks;
  if (raw.signature === null) manifest.signature = null;
  return manifest;
}

function readScore(raw: unknown, name: string): UncheckedScore {
  if (!isRecord(raw)) throw new Error(`${name}: not a record`);
  const list = (member: string): JsonRecord[] => {
    const value = raw[member];
    if (!isListOf(value, () => true)) throw new Error(`${name}: ${member} must be a list of records`);
    return value;
  };
  const score: UncheckedScore = {
    ppq: number(raw.ppq),
    tempo: list('tempo').map((p) => ({ tick: number(p.tick), bpm: number(p.bpm) })),
    timeSignatures: list('timeSignatures').map((s) => ({
      tick: number(s.tick),
      num: number(s.num),
      den: number(s.den),
    })),
    expression: list('expression').map((p) => ({ tick: number(p.tick), value: number(p.value), shape: text(p.shape) })),
    leftMode: list('leftMode').map((c) => ({ tick: number(c.tick), mode: text(c.mode) })),
    events: readEvents(raw.events, name),
  };
  const registers = raw.registers;
  if (registers !== undefined && registers !== null) {
    if (!isRecord(registers)) throw new Error(`${name}: registers must be a record`);
    score.registers = {};
    for (const side of ['right', 'left'] as const) {
      const changes = registers[side];
      if (changes === undefined || changes === null) continue;
      if (!isListOf(changes, () => true)) throw new Error(`${name}: registers.${side} must be a list of records`);
      score.registers[side] = changes.map((c) => ({ tick: number(c.tick), register: text(c.register) }));
    }
  }
  // What only the notation reads: entries that are not records, or that name no hand, are left out.
  const keys = optionalList(raw.keySignatures, (k) => ({ tick: number(k.tick), fifths: number(k.fifths) }));
  if (keys !== undefined) score.keySignatures = keys;
  const slurs = optionalList(raw.slurs, (s) =>
    isEventId(s.from) && isEventId(s.to) ? { from: s.from, to: s.to } : undefined,
  );
  if (slurs !== undefined) score.slurs = slurs;
  const dynamics = optionalList(raw.dynamics, (d) =>
    typeof d.end === 'number'
      ? { tick: number(d.tick), mark: text(d.mark), end: d.end }
      : { tick: number(d.tick), mark: text(d.mark) },
  );
  if (dynamics !== undefined) score.dynamics = dynamics;
  const bellows = optionalList(raw.bellows, (b) => ({ tick: number(b.tick), dir: text(b.dir) }));
  if (bellows !== undefined) score.bellows = bellows;
  const labels = optionalList(raw.labels, (l) => {
    const hand = handLetter(l.hand);
    return hand === undefined ? undefined : { tick: number(l.tick), hand, text: text(l.text) };
  });
  if (labels !== undefined) score.labels = labels;
  const hints = optionalList(raw.hints, (h) => {
    const hand = handLetter(h.hand);
    if (hand === undefined) return undefined;
    const hint: NonNullable<Score['hints']>[number] = { hand, tick: number(h.tick), pitch: number(h.pitch) };
    if (typeof h.alter === 'number') hint.alter = h.alter;
    return hint;
  });
  if (hints !== undefined) score.hints = hints;
  if (typeof raw.chordNotes === 'string') score.chordNotes = raw.chordNotes;
  return score;
}

function readEvents(value: unknown, name: string): UncheckedScoreEvent[] {
  if (!Array.isArray(value)) throw new Error(`${name}: events must be a list of records`);
  // The parsed list is nobody else's: each entry is replaced by its event in place.
  for (let i = 0; i < value.length; i++) {
    const raw: unknown = value[i];
    if (!isRecord(raw)) throw new Error(`${name}: events must be a list of records`);
    if (!isWellFormedEvent(raw)) value[i] = readEvent(raw);
  }
  return value as UncheckedScoreEvent[];
}

// Members an event may have, and whether each must be there.
const eventMembers: Readonly<Record<string, boolean>> = {
  id: true,
  hand: true,
  tick: true,
  dur: true,
  button: true,
  finger: true,
  pitches: false,
  alter: false,
  articulations: false,
  written: false,
};
const requiredEventMembers = Object.values(eventMembers).filter(Boolean).length;

/**
 * Whether a parsed event already is what `readEvent` would make of it: only known
 * members, each of its kind, the required ones present. Such an event is kept as
 * parsed; a copy of each of thousands of events is most of the garbage of reading.
 */
function isWellFormedEvent(raw: JsonRecord): raw is JsonRecord & UncheckedScoreEvent {
  let required = 0;
  for (const key in raw) {
    if (!Object.hasOwn(eventMembers, key)) return false;
    if (eventMembers[key] === true) required++;
  }
  const { finger, pitches, alter, articulations, written } = raw;
  return (
    required === requiredEventMembers &&
    isEventId(raw.id) &&
    typeof raw.hand === 'string' &&
    typeof raw.tick === 'number' &&
    typeof raw.dur === 'number' &&
    typeof raw.button === 'string' &&
    (typeof finger === 'number' || finger === null) &&
    (pitches === undefined || (Array.isArray(pitches) && allOfKind(pitches, 'number'))) &&
    (alter === undefined || typeof alter === 'number') &&
    (articulations === undefined || (Array.isArray(articulations) && allOfKind(articulations, 'string'))) &&
    (written === undefined || (Array.isArray(written) && allOfKind(written, 'number')))
  );
}

function allOfKind(list: unknown[], kind: 'string' | 'number'): boolean {
  for (let i = 0; i < list.length; i++) if (typeof list[i] !== kind) return false;
  return true;
}

function readEvent(raw: JsonRecord): UncheckedScoreEvent {
  const finger = raw.finger;
  const event: UncheckedScoreEvent = {
    id: isEventId(raw.id) ? raw.id : '',
    hand: text(raw.hand),
    tick: number(raw.tick),
    dur: number(raw.dur),
    button: text(raw.button),
    finger: typeof finger === 'number' || finger === null ? finger : Number.NaN,
  };
  if (Array.isArray(raw.pitches)) event.pitches = raw.pitches.map(number);
  if (typeof raw.alter === 'number') event.alter = raw.alter;
  if (Array.isArray(raw.articulations)) event.articulations = raw.articulations.filter((a) => typeof a === 'string');
  if (Array.isArray(raw.written)) event.written = raw.written.filter((p) => typeof p === 'number');
  return event;
}

/** The entries of a list that is present, each read or left out (undefined); none when it is not a list. */
function optionalList<T>(value: unknown, read: (entry: JsonRecord) => T | undefined): T[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const out: T[] = [];
  for (const entry of value) {
    const item = isRecord(entry) ? read(entry) : undefined;
    if (item !== undefined) out.push(item);
  }
  return out;
}

function localizedText(raw: JsonRecord): LocalizedText {
  const out: LocalizedText = {};
  for (const [tag, value] of Object.entries(raw)) if (typeof value === 'string') out[tag] = value;
  return out;
}

const number = (value: unknown): number => (typeof value === 'number' ? value : Number.NaN);
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const isEventId = (value: unknown): value is EventId => typeof value === 'number' || typeof value === 'string';
const handLetter = (value: unknown): HandLetter | undefined => (value === 'R' || value === 'L' ? value : undefined);

function isListOf(value: unknown, test: (item: JsonRecord) => boolean): value is JsonRecord[] {
  return Array.isArray(value) && value.every((item) => isRecord(item) && test(item));
}
