// Device pairing: the player asks the service for a short user code, opens the service's
// sign-in page in the system browser and polls until the user has confirmed the code there.
import { readAccount } from './account';
import { isAndroid, isIos, openUrl } from '../../platform';
import { readAnswer, serviceRequest } from './service';
import { storeTokens } from './tokens';

export interface DeviceIdentity {
  platform: string;
  name: string;
}

export interface Pairing {
  userCode: string;
  deviceCode: string;
  verifyUrl: string;
  /** Seconds between polls. */
  interval: number;
  /** Seconds the code stays valid. */
  expiresIn: number;
}

export type PairingStatus = 'approved' | 'pending' | 'expired' | 'denied' | 'unstored';

export function deviceIdentity(
  flags: { isAndroid: boolean; isIos: boolean } = { isAndroid, isIos },
  userAgent: string = globalThis.navigator?.userAgent ?? '',
): DeviceIdentity {
  const platform = flags.isAndroid
    ? 'android'
    : flags.isIos
      ? 'ios'
      : userAgent.includes('Windows')
        ? 'windows'
        : userAgent.includes('Mac')
          ? 'macos'
          : 'linux';
  return { platform, name: `Velmora Player (${platform})` };
}

// A number of seconds as the service sent it (a numeric text counts); none when missing,
// zero or unreadable.
function seconds(value: unknown): number | undefined {
  const number = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof number === 'number' && Number.isFinite(number) && number > 0 ? number : undefined;
}

/** The longest wait a page timer keeps (2^31 - 1 ms), in whole seconds; longer ones fire at once. */
export const longestTimerSeconds = Math.floor(0x7fffffff / 1000);

/** Seconds between polls: the service's, 3 by default, never below 1 s nor past a timer's reach. */
export const pollInterval = (value: unknown): number => Math.min(longestTimerSeconds, Math.max(1, seconds(value) ?? 3));

/** Seconds a code stays valid: the service's, 600 by default, never past a timer's reach. */
export const codeLifetime = (value: unknown): number => Math.min(longestTimerSeconds, seconds(value) ?? 600);

/**
 * The sign-in page as it is handed to the system browser: an https address without user
 * name or password, on whatever host; none for anything else. The scheme is compared in any
 * letter case, and the address goes on normalised (scheme in lower case), as the host's
 * opener compares it.
 */
export function signInPage(url: string): string | undefined {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return undefined;
  }
  return parsed.protocol === 'https:' && parsed.username === '' && parsed.password === '' ? parsed.href : undefined;
}

/** The sign-in page was not an https address, or the system could not open it. */
export class SignInPageRefused extends Error {}

/** Opens the sign-in page; fails when the address is refused or the opener did not open it. */
export async function openSignInPage(verifyUrl: string): Promise<void> {
  const page = signInPage(verifyUrl);
  if (page === undefined)
    throw new SignInPageRefused(`the sign-in page is not an https address: ${verifyUrl.slice(0, 200)}`);
  if (!(await openUrl(page))) throw new SignInPageRefused('the system could not open the sign-in page');
}

/**
 * Starts a sign-in and opens its page; fails when the service does not hand out a code, or
 * when the page is refused or could not be opened (the group then never says it has opened).
 */
export async function startPairing(): Promise<Pairing> {
  const record = await readAccount();
  const response = await serviceRequest('/api/app/device/start', { device_id: record.deviceId, ...deviceIdentity() });
  const answer = await readAnswer(response);
  const { user_code: userCode, device_code: deviceCode, verify_url: verifyUrl } = answer;
  if (!response.ok || typeof userCode !== 'string' || typeof deviceCode !== 'string' || typeof verifyUrl !== 'string')
    throw new Error(`pairing could not start (${response.status})`);
  await openSignInPage(verifyUrl);
  return {
    userCode,
    deviceCode,
    verifyUrl,
    interval: pollInterval(answer.interval),
    expiresIn: codeLifetime(answer.expires_in),
  };
}

/**
 * Asks whether the user has confirmed the code; on approval stores the tokens. A poll whose
 * pairing was dropped (`signal` aborted) stores nothing. "unstored": approved, but the tokens
 * could not be kept (too large, or the record could not be written). Fails when the service
 * cannot be reached.
 */
export async function pollPairing(deviceCode: string, signal?: AbortSignal): Promise<PairingStatus> {
  const response = await serviceRequest('/api/app/device/poll', { device_code: deviceCode }, signal ? { signal } : {});
  if (!response.ok) return 'expired';
  const answer = await readAnswer(response);
  const wanted = () => !signal?.aborted;
  if (answer.status === 'approved' && typeof answer.refresh_token === 'string') {
    const stored = await storeTokens(answer, answer.refresh_token, wanted);
    return stored === 'written' ? 'approved' : stored === 'called-off' ? 'pending' : 'unstored';
  }
  if (answer.status === 'expired' || answer.status === 'denied') return answer.status;
  return 'pending';
}
