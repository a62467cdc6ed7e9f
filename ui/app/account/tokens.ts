// The account's tokens: storing what the service hands over, short-lived access tokens
// refreshed 60 s before they expire, and signing out. An answer that arrives after the
// sign-in it belongs to has ended (the user signed out, or signed in anew) stores nothing.
import { type AccountRecord, type WriteOutcome, loadAccount, readAccount, signInMark, writeAccount } from './account';
import { type Answer, readAnswer, serviceRequest } from './service';
import { maxSealedTextBytes } from './token-vault';

/** The refresh was answered, but with a failure other than a refused refresh token. */
export class RefreshFailed extends Error {}

/** The refresh token is stored sealed, and the secret store cannot open it now. */
export class TokensLocked extends Error {}

/** How storing an answer ended; "too-large" stores nothing. */
export type StoreOutcome = WriteOutcome | 'too-large';

const tooLarge = (text: string | undefined): boolean =>
  text !== undefined && new TextEncoder().encode(text).length > maxSealedTextBytes;

/**
 * Stores the answer's `token`, `expires` and `email` where they have the right type, and
 * `refresh` when given; every other field stays. A token or e-mail longer than a token may be
 * is refused whole. `stillWanted` can call the write off at the last moment.
 */
export async function storeTokens(
  answer: Answer,
  refresh?: string,
  stillWanted?: () => boolean,
): Promise<StoreOutcome> {
  const token = typeof answer.token === 'string' ? answer.token : undefined;
  const email = typeof answer.email === 'string' ? answer.email : undefined;
  if ([refresh, token, email].some(tooLarge)) return 'too-large';
  const record = await readAccount();
  if (refresh !== undefined) record.refresh = refresh;
  if (token !== undefined) record.token = token;
  if (typeof answer.expires === 'number' && Number.isFinite(answer.expires)) record.expires = answer.expires;
  if (email !== undefined) record.email = email;
  return writeAccount(record, stillWanted);
}

/** Only the device id: signed out. */
const signedOut = (record: AccountRecord): AccountRecord => ({ deviceId: record.deviceId });

/**
 * A current access token: the stored one while it lives more than 60 s longer (unless
 * `forced`), else a fresh one. None when signed out, or when the service refuses the refresh
 * token (which signs the device out). Fails with ServiceUnreachable, RefreshFailed or
 * TokensLocked.
 */
export async function accessToken(forced = false): Promise<string | null> {
  const { record, mark } = await loadAccount();
  if (record.refresh === undefined) {
    if (record.locked?.refresh !== undefined)
      throw new TokensLocked('the secret store cannot open the refresh token now');
    return null;
  }
  if (!forced && record.token !== undefined && (record.expires ?? 0) > Date.now() / 1000 + 60) return record.token;

  const response = await serviceRequest('/api/app/refresh', {
    refresh_token: record.refresh,
    device_id: record.deviceId,
  });
  const stillCurrent = () => signInMark() === mark;
  if (response.status === 401) {
    await writeAccount(signedOut(record), stillCurrent);
    return null;
  }
  const answer = await readAnswer(response);
  if (!response.ok || typeof answer.token !== 'string') throw new RefreshFailed(`refresh answered ${response.status}`);
  // A token that could not be stored still serves this call; the next one refreshes again.
  const stored = await storeTokens(answer, undefined, stillCurrent);
  return stored === 'called-off' ? null : answer.token;
}

/**
 * Signs out at once: the record without tokens is stored before the service hears of it, so
 * quitting while the service is slow leaves the device signed out. Then tells the service,
 * ignoring its answer and any failure. Fails when the record cannot be written.
 */
export async function signOutAccount(): Promise<void> {
  const record = await readAccount();
  const refresh = record.refresh;
  if ((await writeAccount(signedOut(record))) === 'not-stored')
    throw new Error('the signed-out record could not be stored');
  if (refresh === undefined) return;
  try {
    await serviceRequest('/api/app/logout', { refresh_token: refresh });
  } catch {
    // The device is signed out already.
  }
}
