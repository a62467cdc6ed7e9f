// A licence text shown over the settings panel. The texts are the program's own: the
// recordings' licence is built in, the music font's is one of the embedded files.
import { useEffect, useState } from 'preact/hooks';

import { translate } from './i18n';

export interface LicenceOverlayProps {
  /** The text, or a promise of it. */
  readonly text: string | Promise<string>;
  readonly onClose: () => void;
}

export function LicenceOverlay({ text, onClose }: LicenceOverlayProps) {
  const [shown, setShown] = useState(typeof text === 'string' ? text : '');
  useEffect(() => {
    if (typeof text === 'string') {
      setShown(text);
      return;
    }
    let current = true;
    text.then(
      (loaded) => current && setShown(loaded),
      () => current && setShown(translate('error.load')),
    );
    return () => {
      current = false;
    };
  }, [text]);
  return (
    <section class="licence" role="dialog" aria-modal="true" aria-label={translate('license')}>
      <button type="button" class="icon-button licence-close" aria-label={translate('close')} title={translate('close')} onClick={onClose}>
        ✕
      </button>
      <pre class="licence-text">{shown}</pre>
    </section>
  );
}
