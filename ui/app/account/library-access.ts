// What the shell holds of the account: who is signed in and whether the Library chip shows.
// The library's availability is asked at mount and again when the page becomes visible more
// than five minutes after the last check began; it asks the service only when signed in.
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';

import { type AccountInfo, accountInfo } from './account';
import { libraryStatus } from './library';
import { signOutAccount } from './tokens';

export interface LibraryAccess {
  info: AccountInfo;
  /** The Library chip is shown. */
  library: boolean;
  /** Asks whether the library is available, then reads the account afresh. */
  check(): Promise<void>;
  signOut(): Promise<void>;
  /** The library turned out closed to this account: the chip goes. */
  locked(): void;
}

/** How long a check stays good while the page is hidden and shown again. */
export const recheckAfterMs = 300_000;

export function useLibraryAccess(): LibraryAccess {
  const [info, setInfo] = useState<AccountInfo>({ signedIn: false, email: null });
  const [library, setLibrary] = useState(false);
  const lastCheck = useRef(0);

  const check = useCallback(async () => {
    lastCheck.current = Date.now();
    setLibrary(await libraryStatus());
    setInfo(await accountInfo());
  }, []);

  const signOut = useCallback(async () => {
    try {
      await signOutAccount();
      setLibrary(false);
    } catch {
      // The record could not be written: still signed in, as the account group then shows.
    }
    setInfo(await accountInfo());
  }, []);

  const locked = useCallback(() => setLibrary(false), []);

  useEffect(() => {
    // The record is read at once; the check that follows may wait on the service.
    void accountInfo().then(setInfo);
    void check();
    const onVisible = () => {
      if (document.visibilityState === 'visible' && Date.now() - lastCheck.current > recheckAfterMs) void check();
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => document.removeEventListener('visibilitychange', onVisible);
  }, [check]);

  return useMemo(() => ({ info, library, check, signOut, locked }), [info, library, check, signOut, locked]);
}
