// The top bar: the piece's title and instrument, the Open and Library chips, the demo menu
// and the settings button.
import { useState } from 'preact/hooks';

import { type MessageKey, translate } from './i18n';
import { Icon } from './icons';
import { demoIds } from './shell';
import './TopBar.css';

const demoLabels: Readonly<Record<(typeof demoIds)[number], MessageKey>> = {
  'button-accordion-demo': 'demoButton',
  'piano-accordion-demo': 'demoPiano',
  'ode-to-joy': 'demoOde',
};

export interface TopBarProps {
  readonly heading: string;
  /** The instrument's name while a piece is open. */
  readonly subtitle: string | undefined;
  readonly library: boolean;
  readonly demos: boolean;
  readonly settingsOpen: boolean;
  readonly onOpen: () => void;
  readonly onLibrary: () => void;
  readonly onDemo: (id: string) => void;
  readonly onSettings: () => void;
}

export function TopBar(props: TopBarProps) {
  const { heading, subtitle, library, demos, settingsOpen } = props;
  // WebKit tells a menu's change only when the entry differs from the one last chosen there,
  // whatever the page set in between: each choice gets a fresh menu, so that choosing the
  // same demo again (to start over, or after another piece) opens it.
  const [demoChoices, setDemoChoices] = useState(0);
  return (
    <header class="topbar">
      <div class="title">
        <h1>{heading}</h1>
        {subtitle !== undefined && <span class="subtitle">{subtitle}</span>}
      </div>
      <div class="actions">
        <div class="chips">
          <button type="button" class="chip" title={translate('open')} onClick={props.onOpen}>
            <Icon name="open" size={18} />
            <span class="chip-text">{translate('open')}</span>
          </button>
          {library && (
            <button type="button" class="chip" title={translate('libraryButton')} onClick={props.onLibrary}>
              <Icon name="library" size={18} />
              <span class="chip-text">{translate('libraryButton')}</span>
            </button>
          )}
          {demos && (
            <select
              key={demoChoices}
              class="chip demo"
              aria-label={translate('demo')}
              value=""
              onChange={(event) => {
                const id = event.currentTarget.value;
                setDemoChoices((choices) => choices + 1);
                if (id !== '') props.onDemo(id);
              }}
            >
              <option value="" disabled>
                {translate('demo')}
              </option>
              {demoIds.map((id) => (
                <option key={id} value={id}>
                  {translate(demoLabels[id])}
                </option>
              ))}
            </select>
          )}
        </div>
        <button
          type="button"
          class={settingsOpen ? 'icon-button on' : 'icon-button'}
          aria-label={translate('settings')}
          title={translate('settings')}
          aria-expanded={settingsOpen}
          onClick={props.onSettings}
        >
          <Icon name="settings" size={24} />
        </button>
      </div>
    </header>
  );
}
