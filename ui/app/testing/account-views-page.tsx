// Page side of the account views' browser tests: mounts the account group and the library
// dialog as the shell would, records what they hand back, and drives them as a user does.
import { render } from 'preact';

import {
  type AccountInfo,
  AccountPanel,
  LibraryDialog,
  type LibraryAccess,
  useLibraryAccess,
  type Pairing,
  pollPairing,
  startPairing,
} from '../account';

export interface Recorded {
  changes: number;
  signOuts: number;
  closes: number;
  locks: number;
  pieces: { title: string; size: number }[];
  /** Addresses handed to the host's opener. */
  opened: string[];
  /** Polls whose answer the page has read to its end, or that failed to reach the service. */
  pollsTaken: number;
}

const nothingRecorded = (): Recorded => ({
  changes: 0,
  signOuts: 0,
  closes: 0,
  locks: 0,
  pieces: [],
  opened: [],
  pollsTaken: 0,
});
export const recorded: Recorded = nothingRecorded();

// Counts each poll once the page has taken its outcome: what the page does with it follows in
// the same task, so the test's next call into the page finds it done.
const pageFetch = globalThis.fetch.bind(globalThis);
globalThis.fetch = async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
  if (!String(input instanceof Request ? input.url : input).endsWith('/api/app/device/poll'))
    return pageFetch(input, init);
  let response: Response;
  try {
    response = await pageFetch(input, init);
  } catch (error) {
    recorded.pollsTaken++;
    throw error;
  }
  const reader = response.body?.getReader();
  const body = new ReadableStream<Uint8Array>({
    async pull(controller) {
      const read = reader ? await reader.read() : { done: true as const, value: undefined };
      if (read.done) {
        controller.close();
        recorded.pollsTaken++;
      } else controller.enqueue(read.value);
    },
    cancel: (reason) => reader?.cancel(reason),
  });
  return new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
};

// The host as the page sees it: an opener that notes what it opens and no secret store.
Object.assign(globalThis, {
  velmoraHost: {
    os: 'linux',
    windowLabel: 'main',
    webviewLabel: 'main',
    invoke(command: string, args: { url?: string }) {
      if (command === 'plugin:opener|open_url') {
        recorded.opened.push(String(args.url));
        return Promise.resolve(null);
      }
      return Promise.reject({ code: 'unavailable', message: 'no secret store in this page' });
    },
    listen: () => Promise.resolve(() => Promise.resolve()),
  },
});

const root = document.body.appendChild(document.createElement('div'));

export function reset(): void {
  render(null, root);
  Object.assign(recorded, nothingRecorded());
  localStorage.clear();
}

/** Renders the account group; called again it redraws with new handler identities, as the shell does. */
export function showPanel(info: AccountInfo): void {
  render(<AccountPanel info={info} onChange={() => recorded.changes++} onSignOut={() => recorded.signOuts++} />, root);
}

export function showDialog(): void {
  render(
    <LibraryDialog
      onClose={() => recorded.closes++}
      onLocked={() => recorded.locks++}
      onPiece={(bytes, title) => recorded.pieces.push({ title, size: bytes.length })}
    />,
    root,
  );
}

let access: LibraryAccess | undefined;

function AccessProbe() {
  access = useLibraryAccess();
  return <p class="access">{JSON.stringify({ info: access.info, library: access.library })}</p>;
}

/** Mounts the shell's library access; `accessState` reads it, `accessDo` runs its operations. */
export function showAccess(): void {
  render(<AccessProbe />, root);
}

export function accessState(): { info: AccountInfo; library: boolean } | null {
  const shown = root.querySelector('.access')?.textContent;
  return shown ? (JSON.parse(shown) as { info: AccountInfo; library: boolean }) : null;
}

export async function accessDo(operation: 'check' | 'signOut' | 'locked'): Promise<void> {
  await access?.[operation]();
}

/** The page became visible again, as after switching back to the program. */
export function becomeVisible(): void {
  document.dispatchEvent(new Event('visibilitychange'));
}

export function hide(): void {
  render(null, root);
}

/** The shown texts, one per element that holds text of its own, in document order. */
export function texts(selector = '*'): string[] {
  return [...root.querySelectorAll<HTMLElement>(selector)]
    .filter((element) =>
      [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent?.trim()),
    )
    .map((element) => element.textContent?.trim() ?? '');
}

function button(label: string): HTMLButtonElement {
  const found = [...root.querySelectorAll('button')].find(
    (element) =>
      element.getAttribute('aria-label') === label ||
      element.textContent?.trim() === label ||
      element.querySelector('strong')?.textContent === label,
  );
  if (!found) throw new Error(`no button "${label}" among ${texts('button').join(' | ')}`);
  return found;
}

export function click(label: string): void {
  button(label).click();
}

/** Whether the button is there and enabled; null when it is not shown. */
export function enabled(label: string): boolean | null {
  try {
    return !button(label).disabled;
  } catch {
    return null;
  }
}

export function type(text: string): void {
  const field = root.querySelector<HTMLInputElement>('.library-search');
  if (!field) throw new Error('no search field');
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

export function focusedClass(): string {
  return document.activeElement instanceof HTMLElement ? document.activeElement.className : '';
}

let pending: Pairing | undefined;

/** Signing in without the views: starts a pairing and answers its user code. */
export async function startSignIn(): Promise<string> {
  pending = await startPairing();
  return pending.userCode;
}

/** Finishes the pairing once the user code was confirmed. */
export async function finishSignIn(): Promise<void> {
  if (!pending || (await pollPairing(pending.deviceCode)) !== 'approved') throw new Error('not signed in');
}

export function pressEscape(): void {
  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
}
