// The open dialog: which files the player opens, where they come from, and the button
// that opens the web view's own file chooser.
import { useRef } from 'preact/hooks';

import { openUrl, siteDomain, siteUrl } from '../platform';
import { CloseButton } from './CloseButton';
import { translate } from './i18n';
import { Icon } from './icons';
import './overlay.css';
import './OpenDialog.css';

export interface OpenDialogProps {
  readonly onClose: () => void;
  readonly onFile: (file: File) => void;
}

export function OpenDialog({ onClose, onFile }: OpenDialogProps) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <section class="open-dialog" role="dialog" aria-modal="true" aria-label={translate('openTitle')}>
      <CloseButton extra="open-close" onClose={onClose} />
      <div class="open-body">
        <h2>{translate('openTitle')}</h2>
        <p>{translate('openAbout')}</p>
        <p>{translate('openAboutMore')}</p>
        <a
          class="open-site"
          href={siteUrl}
          onClick={(event) => {
            // The page stays; the site opens in the system browser.
            event.preventDefault();
            void openUrl(siteUrl);
          }}
        >
          {siteDomain}
        </a>
        <p class="open-site-note">{translate('openSite')}</p>
        <button type="button" class="open-choose" onClick={() => input.current?.click()}>
          <Icon name="open" size={18} />
          <span>{translate('openChoose')}</span>
        </button>
        <input
          ref={input}
          type="file"
          accept=".velp"
          hidden
          onChange={(event) => {
            const chooser = event.currentTarget;
            const file = chooser.files?.[0];
            // Emptied, so that choosing the same file again is a new choice.
            chooser.value = '';
            if (file !== undefined) onFile(file);
          }}
        />
      </div>
    </section>
  );
}
