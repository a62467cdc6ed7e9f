// Device pairing: the player asks the service for a short user code, opens the service's
// sign-in page in the system browser and polls until the user has confirmed the code there.
import { readAccount } from './account';
import { isAndroid, isIos, openUrl } from './host';
import { readAnswer, serviceRequest } from './service';
import { serviceBase } from './site';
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

export type PairingStatus = 'approved' | 'pending' | 'expired' | 'denied';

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

/** Seconds between polls: 3 by default, and never outside 1–60 whatever the service says. */
export const pollInterval = (value: unknown): number => Math.min(60, Math.max(1, seconds(value) ?? 3));

/** Seconds a code stays valid: 600 by default, at most an hour. */
export const codeLifetime = (value: unknown): number => Math.min(3600, seconds(value) ?? 600);

/** Only the service's own sign-in page is opened, over HTTPS in the shipped program. */
export function isServicePage(url: string): boolean {
  try {
    return new URL(url).origin === new URL(serviceBase).origin;
  } catch {
    return false;
  }
}

/** Starts a sign-in and opens its page; fails when the service does not hand out a code. */
export async function startPairing(): Promise<Pairing> {
  const record = await readAccount();
  const response = await serviceRequest('/api/app/device/start', { device_id: record.deviceId, ...deviceIdentity() });
  const answer = await readAnswer(response);
  const { user_code: userCode, device_code: deviceCode, verify_url: verifyUrl } = answer;
  if (!response.ok || typeof userCode !== 'string' || typeof deviceCode !== 'string' || typeof verifyUrl !== 'string')
    throw new Error(`pairing could not start (${response.status})`);
  if (!isServicePage(verifyUrl)) throw new Error('the sign-in page is not on the service site');
  void openUrl(verifyUrl);
  return { userCode, deviceCode, verifyUrl, interval: pollInterval(answer.interval), expiresIn: codeLifetime(answer.expires_in) };
}

/**
 * Asks whether the user has confirmed the code; on approval stores the tokens. A poll whose
 * pairing was dropped (`signal` aborted) stores nothing. Fails when the service cannot be
 * reached.
 */
export async function pollPairing(deviceCode: string, signal?: AbortSignal): Promise<PairingStatus> {
  const response = await serviceRequest('/api/app/device/poll', { device_code: deviceCode }, signal ? { signal } : {});
  if (!response.ok) return 'expired';
  const answer = await readAnswer(response);
  const wanted = () => !signal?.aborted;
  if (answer.status === 'approved' && typeof answer.refresh_token === 'string') {
    return (await storeTokens(answer, answer.refresh_token, wanted)) ? 'approved' : 'pending';
  }
  if (answer.status === 'expired' || answer.status === 'denied') return answer.status;
  return 'pending';
}
