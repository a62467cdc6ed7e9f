// The account's two tokens are credentials: on disk they exist only sealed by the host with
// the user's key from the desktop's secret store (the key never reaches the page). A failed
// seal or open is that one operation's failure: the store may start late, be unlocked later or
// answer slowly. After the store could not give its key it is not asked again for a while
// (longer after each failure), so a missing store costs one quick answer, not a wait per call.
import { invokeHost } from '../../platform';

/** How a sealed token begins; no token the service hands out contains ":". */
const sealedPrefix = 'protected:v1:';

/** The longest text the host seals, in UTF-8 bytes; what it seals it also opens. */
export const maxSealedTextBytes = 64 * 1024;

export const isSealed = (text: string): boolean => text.startsWith(sealedPrefix);

/** Why a text was not sealed or opened. */
export type VaultFailure =
  | 'unavailable' // the store could not give the key (missing, locked, slow): ask again later
  | 'damaged' // the sealed text cannot be opened with this user's key
  | 'too-large'; // longer than the host seals

export type VaultAnswer = { text: string } | { failure: VaultFailure };

/** The pause after the first failure to reach the store, doubled after each further one. */
export const firstBackoffMs = 2_000;
export const longestBackoffMs = 60_000;

let backoffMs = 0;
let askAgainAt = 0;

const utf8Bytes = (text: string): number => new TextEncoder().encode(text).length;

function failureOf(error: unknown): VaultFailure {
  const code = (error as { code?: unknown } | null)?.code;
  if (code === 'damaged') return 'damaged';
  // The host refuses a text it will not take; that says nothing about the store.
  if (code === 'bad-request') return 'too-large';
  return 'unavailable';
}

async function vault(command: 'protect' | 'unprotect', text: string): Promise<VaultAnswer> {
  if (command === 'protect' && utf8Bytes(text) > maxSealedTextBytes) return { failure: 'too-large' };
  if (Date.now() < askAgainAt) return { failure: 'unavailable' };
  try {
    const answer = await invokeHost(`plugin:vault|${command}`, { text });
    if (typeof answer !== 'string') return { failure: 'unavailable' };
    backoffMs = 0;
    askAgainAt = 0;
    return { text: answer };
  } catch (error) {
    const failure = failureOf(error);
    if (failure === 'unavailable') {
      backoffMs = Math.min(longestBackoffMs, backoffMs === 0 ? firstBackoffMs : backoffMs * 2);
      askAgainAt = Date.now() + backoffMs;
    }
    return { failure };
  }
}

/** The token sealed for storage, or why it was not. */
export const sealToken = (token: string): Promise<VaultAnswer> => vault('protect', token);

/** The token inside a sealed text, or why it could not be opened. */
export const openToken = (sealed: string): Promise<VaultAnswer> => vault('unprotect', sealed);
