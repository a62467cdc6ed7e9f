// The account record kept on the device under "velmora.account": this installation's
// identity and, while signed in, the service's tokens. It is read afresh for every operation,
// so a sign-out takes effect for every later request at once. The tokens are stored only
// sealed (./token-vault); a plain token left by an older version is accepted and sealed at
// once, and one that cannot be opened with the user's key counts as absent.
//
// The secret store may be unreachable for a while (slow, locked, starting late). Then a
// sealed token that cannot be opened now stays on disk as it is ("locked"), and a new token
// that cannot be sealed is held in memory for the run while the disk keeps the sealed one it
// would have replaced: nothing sealed is lost, and the user stays signed in.
import { readText, writeText } from '../local-store';
import { isSealed, openToken, sealToken } from './token-vault';

type TokenField = 'refresh' | 'token';
const tokenFields: readonly TokenField[] = ['refresh', 'token'];

export interface AccountRecord {
  /** 32 lower-case hexadecimal digits; kept across sign-ins and sign-outs. */
  deviceId: string;
  /** The refresh token; a record that holds one is signed in. */
  refresh?: string;
  /** The current access token. */
  token?: string;
  /** When `token` expires, in seconds since 1970-01-01 00:00 UTC. */
  expires?: number;
  email?: string;
  /** Sealed tokens that the secret store could not open this time; written back unchanged. */
  locked?: Partial<Record<TokenField, string>>;
}

export interface AccountInfo {
  signedIn: boolean;
  email: string | null;
}

export const accountStorageKey = 'velmora.account';

/** 16 bytes from the platform's cryptographic random source as 32 hexadecimal digits. */
export function newDeviceId(): string {
  return Array.from(crypto.getRandomValues(new Uint8Array(16)), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** A token that could not be sealed, and the stored value it stands in for. */
interface HeldToken {
  plain: string;
  over: string | undefined;
}
// Tokens that could not be sealed, for the record last written with this device id.
let held: { deviceId: string } & Partial<Record<TokenField, HeldToken>> = { deviceId: '' };
// Sealed forms known in this run, both ways, so an unchanged token keeps its form and a token
// opened once does not depend on the store again.
const sealedForms = new Map<string, string>();
const openedForms = new Map<string, string>();
// Sealed texts that this user's key does not open: they count as absent.
const damagedForms = new Set<string>();

type Stored = Record<string, unknown> & { deviceId: string };

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const validDeviceId = (value: unknown): value is string => typeof value === 'string' && value.length >= 8;

function parseRecord(text: string | null): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text ?? '{}');
    return isRecord(value) ? value : null;
  } catch {
    return null;
  }
}

function parseStored(text: string | null): Stored | null {
  const value = parseRecord(text);
  return value && validDeviceId(value.deviceId) ? (value as Stored) : null;
}

function heldFor(stored: Stored, field: TokenField): string | undefined {
  const token = held.deviceId === stored.deviceId ? held[field] : undefined;
  return token && token.over === stored[field] ? token.plain : undefined;
}

/**
 * What the current sign-in is known by: the refresh token's stored (or held) form. Every
 * sign-in and sign-out changes it, so an answer that arrives late can tell whether the
 * sign-in it belongs to is still the one in force.
 */
export function signInMark(): string | undefined {
  const stored = parseStored(readText(accountStorageKey));
  if (!stored) return undefined;
  const plain = heldFor(stored, 'refresh');
  if (plain !== undefined) return `held:${plain}`;
  return typeof stored.refresh === 'string' ? stored.refresh : undefined;
}

export interface LoadedAccount {
  record: AccountRecord;
  /** `signInMark` when the record was read. */
  mark: string | undefined;
}

async function openField(record: AccountRecord, field: TokenField, sealed: string): Promise<void> {
  const known = openedForms.get(sealed);
  if (known !== undefined) {
    record[field] = known;
    return;
  }
  const opened = await openToken(sealed);
  if ('text' in opened) {
    record[field] = opened.text;
    openedForms.set(sealed, opened.text);
    sealedForms.set(opened.text, sealed);
  } else if (opened.failure === 'damaged') {
    damagedForms.add(sealed);
  } else {
    record.locked = { ...record.locked, [field]: sealed };
  }
}

/** `readAccount` with the mark of the sign-in it found. */
export async function loadAccount(): Promise<LoadedAccount> {
  const text = readText(accountStorageKey);
  const found = parseRecord(text);
  // A record whose device id is damaged gets a new one; its tokens stay.
  const stored: Stored | null = found && {
    ...found,
    deviceId: validDeviceId(found.deviceId) ? found.deviceId : newDeviceId(),
  };
  if (!stored) {
    const record = { deviceId: newDeviceId() };
    await writeAccount(record);
    return { record, mark: undefined };
  }
  const record: AccountRecord = { deviceId: stored.deviceId };
  let rewrite = stored.deviceId !== found?.deviceId;
  for (const field of tokenFields) {
    const value = stored[field];
    const plain = heldFor(stored, field);
    if (plain !== undefined) record[field] = plain;
    else if (typeof value === 'string' && isSealed(value)) await openField(record, field, value);
    else if (typeof value === 'string') {
      record[field] = value;
      rewrite = true; // a token in clear does not stay on disk
    }
  }
  if (typeof stored.expires === 'number' && Number.isFinite(stored.expires)) record.expires = stored.expires;
  if (typeof stored.email === 'string') record.email = stored.email;
  // Unless the record changed in the meantime.
  if (rewrite) await writeAccount(record, () => readText(accountStorageKey) === text);
  return { record, mark: signInMark() };
}

/** The record as stored, or a new one with only a new `deviceId` (written at once). */
export async function readAccount(): Promise<AccountRecord> {
  return (await loadAccount()).record;
}

/** How a write ended: stored, called off by `stillWanted`, or refused by the storage. */
export type WriteOutcome = 'written' | 'called-off' | 'not-stored';

/**
 * Stores the record with its tokens sealed. A token that cannot be sealed is held in memory
 * for the run, and the disk keeps the sealed token stored under its name. `stillWanted` is
 * asked after sealing, just before the record is stored, and can call the write off.
 */
export async function writeAccount(
  record: AccountRecord,
  stillWanted: () => boolean = () => true,
): Promise<WriteOutcome> {
  const stored: Record<string, unknown> = { deviceId: record.deviceId };
  const unsealed: Partial<Record<TokenField, string>> = {};
  for (const field of tokenFields) {
    const token = record[field];
    if (token === undefined) {
      if (record.locked?.[field] !== undefined) stored[field] = record.locked[field];
      continue;
    }
    const known = sealedForms.get(token);
    const sealed = known !== undefined ? { text: known } : await sealToken(token);
    if ('text' in sealed) stored[field] = sealed.text;
    else unsealed[field] = token;
  }
  if (record.expires !== undefined) stored.expires = record.expires;
  if (record.email !== undefined) stored.email = record.email;
  if (!stillWanted()) return 'called-off';

  const before = parseStored(readText(accountStorageKey));
  const kept: typeof held = { deviceId: record.deviceId };
  for (const field of tokenFields) {
    const plain = unsealed[field];
    if (plain === undefined) continue;
    // The sealed token it replaces stays on disk until a seal succeeds.
    const previous = before?.deviceId === record.deviceId ? before[field] : undefined;
    const over = record.locked?.[field] ?? (typeof previous === 'string' && isSealed(previous) ? previous : undefined);
    if (over !== undefined) stored[field] = over;
    kept[field] = { plain, over };
  }
  if (!writeText(accountStorageKey, JSON.stringify(stored))) return 'not-stored';
  held = kept;
  for (const field of tokenFields) {
    const token = record[field];
    const sealed = stored[field];
    if (token !== undefined && unsealed[field] === undefined && typeof sealed === 'string') {
      sealedForms.set(token, sealed);
      openedForms.set(sealed, token);
    }
  }
  return 'written';
}

/**
 * Read from the stored record without waiting on the secret store, which may be asking the
 * user for its password for minutes: a sealed refresh token counts as held until the store
 * has said that it cannot be opened.
 */
export async function accountInfo(): Promise<AccountInfo> {
  const stored = parseStored(readText(accountStorageKey)) ?? (await readAccount());
  const refresh = stored.refresh;
  const signedIn =
    heldFor(stored as Stored, 'refresh') !== undefined || (typeof refresh === 'string' && !damagedForms.has(refresh));
  return { signedIn, email: typeof stored.email === 'string' ? stored.email : null };
}
