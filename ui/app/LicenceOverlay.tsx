// A licence text shown over the settings panel. The texts are the program's own: the
// recordings' licence is built in as Markdown, the music font's is one of the embedded
// files, plain text. The Markdown reader is loaded with the first overlay that needs it.
import { useEffect, useState } from 'preact/hooks';

import { openUrl } from '../platform';
import { CloseButton } from './CloseButton';
import { translate } from './i18n';
import './overlay.css';
import './LicenceOverlay.css';

type MarkdownModule = typeof import('./markdown');

let markdownModule: Promise<MarkdownModule> | undefined;

function loadMarkdown(): Promise<MarkdownModule> {
  markdownModule ??= import('./markdown').catch((error: unknown) => {
    markdownModule = undefined;
    throw error;
  });
  return markdownModule;
}

export interface LicenceOverlayProps {
  /** The text, or a promise of it. */
  readonly text: string | Promise<string>;
  /** The text is Markdown, shown formatted; otherwise it is shown as written. */
  readonly markdown: boolean;
  readonly onClose: () => void;
}

const openLink = (href: string): void => void openUrl(href);

export function LicenceOverlay({ text, markdown, onClose }: LicenceOverlayProps) {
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
  const [reader, setReader] = useState<MarkdownModule>();
  useEffect(() => {
    if (!markdown) return;
    let current = true;
    loadMarkdown().then(
      (loaded) => current && setReader(loaded),
      () => current && setShown(translate('error.load')),
    );
    return () => {
      current = false;
    };
  }, [markdown]);
  return (
    <section class="licence" role="dialog" aria-modal="true" aria-label={translate('license')}>
      <CloseButton extra="licence-close" onClose={onClose} />
      <div class="licence-body">
        {!markdown ? (
          <pre class="licence-text">{shown}</pre>
        ) : reader === undefined ? (
          <div class="licence-text markdown" />
        ) : (
          <reader.Markdown class="licence-text markdown" text={shown} onLink={openLink} />
        )}
      </div>
    </section>
  );
}
