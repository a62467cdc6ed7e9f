// The account group of the settings panel: signed in, pairing, or an invitation to sign in.
// While a pairing is shown it polls the service on a schedule fixed when the pairing appears,
// so the shell's redraws (several a second while a piece plays) neither delay a poll nor move
// the deadline; dropping the pairing or closing the panel stops polling, and a late answer
// is ignored (its poll is aborted, so it stores nothing).
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';

import type { AccountInfo } from './account';
import { type MessageKey, translate, useLanguage } from '../i18n';
import { isolatedText } from '../../views/shown-text';
import { type Pairing, openSignInPage, pollPairing, startPairing } from './pairing';

import './account.css';

export interface AccountPanelProps {
  info: AccountInfo;
  /** The account may have changed (a pairing was approved): the shell runs its `check`. */
  onChange: () => void;
  onSignOut: () => void;
}

export function AccountPanel({ info, onChange, onSignOut }: AccountPanelProps) {
  useLanguage();
  const [pairing, setPairing] = useState<Pairing | null>(null);
  const [message, setMessage] = useState<MessageKey | null>(null);
  const [starting, setStarting] = useState(false);
  const onChangeNow = useRef(onChange);
  onChangeNow.current = onChange;
  const mounted = useRef(true);
  useEffect(() => () => void (mounted.current = false), []);

  // Set up as the pairing appears (not a frame later), so the first poll comes `interval` after it.
  useLayoutEffect(() => {
    if (!pairing) return;
    const dropped = new AbortController();
    const deadline = Date.now() + pairing.expiresIn * 1000;
    const end = (outcome: MessageKey | null) => {
      setPairing(null);
      setMessage(outcome);
    };
    let timer = 0;
    const poll = async () => {
      let status;
      try {
        status = await pollPairing(pairing.deviceCode, dropped.signal);
      } catch {
        // Not reached (each poll ends at the request's time limit): ask again later, until the deadline.
        if (dropped.signal.aborted) return;
        if (Date.now() > deadline) end('accountExpired');
        else timer = window.setTimeout(() => void poll(), pairing.interval * 1000);
        return;
      }
      if (dropped.signal.aborted) return;
      if (status === 'approved') {
        setPairing(null);
        onChangeNow.current();
      } else if (status === 'denied') end('accountDenied');
      // Approved, but the sign-in could not be kept on the device.
      else if (status === 'unstored') end('accountOffline');
      else if (status === 'expired' || Date.now() > deadline) end('accountExpired');
      else timer = window.setTimeout(() => void poll(), pairing.interval * 1000);
    };
    timer = window.setTimeout(() => void poll(), pairing.interval * 1000);
    return () => {
      dropped.abort();
      window.clearTimeout(timer);
    };
  }, [pairing]);

  const openPageAgain = async (verifyUrl: string) => {
    setMessage(null);
    try {
      await openSignInPage(verifyUrl);
    } catch {
      if (mounted.current) setMessage('accountOffline');
    }
  };

  const signIn = async () => {
    setStarting(true);
    setMessage(null);
    try {
      const started = await startPairing();
      if (mounted.current) setPairing(started);
    } catch {
      if (mounted.current) setMessage('accountOffline');
    }
    if (mounted.current) setStarting(false);
  };

  return (
    <section class="settings-group account">
      <h3>{translate('accountTitle')}</h3>
      {info.signedIn ? (
        <>
          <p class="account-note">{translate('accountSignedIn', { email: isolatedText(info.email ?? '') })}</p>
          <button type="button" class="account-button" onClick={onSignOut}>
            {translate('accountSignOut')}
          </button>
        </>
      ) : pairing ? (
        <>
          <p class="account-note">{translate('accountPairing')}</p>
          <p class="account-code">{pairing.userCode}</p>
          <button type="button" class="account-button" onClick={() => void openPageAgain(pairing.verifyUrl)}>
            {translate('accountOpenPage')}
          </button>
          <button type="button" class="account-button quiet" onClick={() => setPairing(null)}>
            {translate('accountCancel')}
          </button>
        </>
      ) : (
        <>
          <p class="account-note">{translate('accountAbout')}</p>
          <button type="button" class="account-button" disabled={starting} onClick={() => void signIn()}>
            {translate('accountSignIn')}
          </button>
        </>
      )}
      {message && <p class="account-note error">{translate(message)}</p>}
    </section>
  );
}
