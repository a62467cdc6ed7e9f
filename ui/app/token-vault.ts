// The account's two tokens are credentials: on disk they exist only sealed by the host with
// the user's key from the desktop's secret store (the key never reaches the page). When the
// store cannot be reached the tokens are not written at all and live in memory for the rest
// of the run, so a store that is missing or never answers costs one wait, not one per call.
import { invokeHost } from './host';

/** How a sealed token begins; no token the service hands out contains ":". */
const sealedPrefix = 'protected:v1:';

export const isSealed = (text: string): boolean => text.startsWith(sealedPrefix);

let storeMissing = false;

async function vault(command: 'protect' | 'unprotect', text: string): Promise<string | null> {
  if (storeMissing) return null;
  try {
    const answer = await invokeHost<unknown>(`plugin:vault|${command}`, { text });
    return typeof answer === 'string' ? answer : null;
  } catch (error) {
    // "damaged" concerns one text; any other failure means there is no store to ask.
    if ((error as { code?: unknown } | null)?.code !== 'damaged') storeMissing = true;
    return null;
  }
}

/** The token sealed for storage; none when it must not be written. */
export const sealToken = (token: string): Promise<string | null> => vault('protect', token);

/** The token inside a sealed text; none when it cannot be opened. */
export const openToken = (sealed: string): Promise<string | null> => vault('unprotect', sealed);
