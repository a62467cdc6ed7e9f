// The account's tokens: storing what the service hands over, short-lived access tokens
// refreshed 60 s before they expire, and signing out. An answer that arrives after the
// sign-in it belongs to has ended (the user signed out, or signed in anew) stores nothing.
import { type AccountRecord, loadAccount, readAccount, signInMark, writeAccount } from './account';
import { type Answer, readAnswer, serviceRequest } from './service';

/** The refresh was answered, but with a failure other than a refused refresh token. */
export class RefreshFailed extends Error {}

/**
 * Stores the answer's `token`, `expires` and `email` where they have the right type, and
 * `refresh` when given; every other field stays. `stillWanted` can call the write off at the
 * last moment. Answers whether the record was written.
 */
export async function storeTokens(answer: Answer, refresh?: string, stillWanted?: () => boolean): Promise<boolean> {
  const record = await readAccount();
  if (refresh !== undefined) record.refresh = refresh;
  if (typeof answer.token === 'string') record.token = answer.token;
  if (typeof answer.expires === 'number' && Number.isFinite(answer.expires)) record.expires = answer.expires;
  if (typeof answer.email === 'string') record.email = answer.email;
  return writeAccount(record, stillWanted);
}

/** Only the device id: signed out. */
const signedOut = (record: AccountRecord): AccountRecord => ({ deviceId: record.deviceId });

/**
 * A current access token: the stored one while it lives more than 60 s longer (unless
 * `forced`), else a fresh one. None when signed out, or when the service refuses the refresh
 * token (which signs the device out). Fails with ServiceUnreachable or RefreshFailed.
 */
export async function accessToken(forced = false): Promise<string | null> {
  const { record, mark } = await loadAccount();
  if (record.refresh === undefined) return null;
  if (!forced && record.token !== undefined && (record.expires ?? 0) > Date.now() / 1000 + 60) return record.token;

  const response = await serviceRequest('/api/app/refresh', { refresh_token: record.refresh, device_id: record.deviceId });
  const stillCurrent = () => signInMark() === mark;
  if (response.status === 401) {
    await writeAccount(signedOut(record), stillCurrent);
    return null;
  }
  const answer = await readAnswer(response);
  if (!response.ok || typeof answer.token !== 'string') throw new RefreshFailed(`refresh answered ${response.status}`);
  return (await storeTokens(answer, undefined, stillCurrent)) ? answer.token : null;
}

/** Signs out at once; then tells the service, ignoring its answer and any failure. */
export async function signOutAccount(): Promise<void> {
  const record = await readAccount();
  await writeAccount(signedOut(record));
  if (record.refresh === undefined) return;
  try {
    await serviceRequest('/api/app/logout', { refresh_token: record.refresh });
  } catch {
    // The device is signed out already.
  }
}
