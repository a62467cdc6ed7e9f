// The account record kept on the device under "velmora.account": this installation's
// identity and, while signed in, the service's tokens. It is read afresh for every operation,
// so a sign-out takes effect for every later request at once. The tokens are stored only
// sealed (./token-vault); a plain token left by an older version is accepted and sealed at
// once, and one that cannot be opened counts as absent.
import { readText, writeText } from './local-store';
import { isSealed, openToken, sealToken } from './token-vault';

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
}

export interface AccountInfo {
  signedIn: boolean;
  email: string | null;
}

export const accountStorageKey = 'velmora.account';

type TokenField = 'refresh' | 'token';
const tokenFields: readonly TokenField[] = ['refresh', 'token'];

/** 16 bytes from the platform's cryptographic random source as 32 hexadecimal digits. */
export function newDeviceId(): string {
  return Array.from(crypto.getRandomValues(new Uint8Array(16)), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Tokens that could not be sealed, for the record last written with this device id.
let held: { deviceId: string } & Partial<Record<TokenField, string>> = { deviceId: '' };
// The sealed form of the tokens last read or written, so an unchanged token keeps its form.
let sealedForms = new Map<string, string>();

type Stored = Record<string, unknown> & { deviceId: string };

function parseStored(text: string | null): Stored | null {
  try {
    const value: unknown = JSON.parse(text ?? '{}');
    if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
    const { deviceId } = value as Record<string, unknown>;
    return typeof deviceId === 'string' && deviceId.length >= 8 ? (value as Stored) : null;
  } catch {
    return null;
  }
}

/**
 * What the current sign-in is known by: the refresh token's stored (or held) form. Every
 * sign-in and sign-out changes it, so an answer that arrives late can tell whether the
 * sign-in it belongs to is still the one in force.
 */
export function signInMark(): string | undefined {
  const stored = parseStored(readText(accountStorageKey));
  if (!stored) return undefined;
  if (typeof stored.refresh === 'string') return stored.refresh;
  return held.deviceId === stored.deviceId ? held.refresh : undefined;
}

export interface LoadedAccount {
  record: AccountRecord;
  /** `signInMark` when the record was read. */
  mark: string | undefined;
}

/** `readAccount` with the mark of the sign-in it found. */
export async function loadAccount(): Promise<LoadedAccount> {
  const text = readText(accountStorageKey);
  const stored = parseStored(text);
  if (!stored) {
    const record = { deviceId: newDeviceId() };
    await writeAccount(record);
    return { record, mark: undefined };
  }
  const record: AccountRecord = { deviceId: stored.deviceId };
  let plain = false;
  for (const field of tokenFields) {
    const value = stored[field];
    if (typeof value === 'string' && isSealed(value)) {
      const opened = await openToken(value);
      if (opened !== null) {
        record[field] = opened;
        sealedForms.set(opened, value);
      }
    } else if (typeof value === 'string') {
      record[field] = value;
      plain = true;
    } else if (held.deviceId === stored.deviceId && held[field] !== undefined) {
      record[field] = held[field];
    }
  }
  if (typeof stored.expires === 'number' && Number.isFinite(stored.expires)) record.expires = stored.expires;
  if (typeof stored.email === 'string') record.email = stored.email;
  // A token in clear does not stay on disk; unless the record changed in the meantime.
  if (plain) await writeAccount(record, () => readText(accountStorageKey) === text);
  return { record, mark: signInMark() };
}

/** The record as stored, or a new one with only a new `deviceId` (written at once). */
export async function readAccount(): Promise<AccountRecord> {
  return (await loadAccount()).record;
}

/**
 * Stores the record with its tokens sealed; a token that cannot be sealed is kept in memory
 * only. `stillWanted` is asked after sealing, just before the record is stored, and can call
 * the write off; the answer says whether it was made. A storage failure is ignored.
 */
export async function writeAccount(record: AccountRecord, stillWanted: () => boolean = () => true): Promise<boolean> {
  const stored: Record<string, unknown> = { deviceId: record.deviceId };
  const unsealed: Partial<Record<TokenField, string>> = {};
  for (const field of tokenFields) {
    const token = record[field];
    if (token === undefined) continue;
    const sealed = sealedForms.get(token) ?? (await sealToken(token));
    if (sealed === null) unsealed[field] = token;
    else stored[field] = sealed;
  }
  if (record.expires !== undefined) stored.expires = record.expires;
  if (record.email !== undefined) stored.email = record.email;
  if (!stillWanted()) return false;
  held = { deviceId: record.deviceId, ...unsealed };
  sealedForms = new Map(tokenFields.flatMap((field) => {
    const token = record[field];
    const sealed = stored[field];
    return token !== undefined && typeof sealed === 'string' ? [[token, sealed] as const] : [];
  }));
  writeText(accountStorageKey, JSON.stringify(stored));
  return true;
}

export async function accountInfo(): Promise<AccountInfo> {
  const record = await readAccount();
  return { signedIn: record.refresh !== undefined, email: record.email ?? null };
}
