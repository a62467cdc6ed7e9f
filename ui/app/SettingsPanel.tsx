// The settings panel: every stored choice, the version of the open piece, the language,
// the enlarged area of full screen, the account and the credits.
import type { ComponentChildren } from 'preact';

import { localizedName } from '../model/names';
import type { Piece } from '../model/documents';
import type { HandLetter } from '../model/types';
import { CloseButton } from './CloseButton';
import { type MessageKey, languages, setLanguage, translate } from './i18n';
import type { Settings } from './settings';
import type { Shell } from './shell';
import { cutText } from '../views/shown-text';
import './SettingsPanel.css';

interface Choice<T extends string> {
  readonly value: T;
  readonly label: MessageKey;
}

const viewChoices: readonly Choice<Settings['view']>[] = [
  { value: 'front', label: 'viewFront' },
  { value: 'player', label: 'viewPlayer' },
];
const labelChoices: readonly Choice<Settings['labels']>[] = [
  { value: 'none', label: 'labelsNone' },
  { value: 'note', label: 'labelsNote' },
  { value: 'finger', label: 'labelsFinger' },
];
const nameChoices: readonly Choice<Settings['names']>[] = [
  { value: 'letters', label: 'namesLetters' },
  { value: 'german', label: 'namesGerman' },
  { value: 'solfege', label: 'namesSolfege' },
  { value: 'solfege-uk', label: 'namesSolfegeUk' },
];
const chordChoices: readonly Choice<Settings['chords']>[] = [
  { value: 'standard', label: 'chordsStandard' },
  { value: 'words', label: 'chordsWords' },
  { value: 'uk', label: 'chordsUk' },
  { value: 'uk-words', label: 'chordsUkWords' },
];
const chordNoteChoices: readonly Choice<Settings['chordNotes']>[] = [
  { value: 'file', label: 'chordNotesFile' },
  { value: 'full', label: 'chordNotesFull' },
  { value: 'single', label: 'chordNotesSingle' },
];
const octaveChoices: readonly Choice<Settings['octaves']>[] = [
  { value: 'ordinal', label: 'octavesOrdinal' },
  { value: 'scientific', label: 'octavesScientific' },
];
const formatChoices: readonly Choice<Settings['recordFormat']>[] = [
  { value: 'landscape', label: 'recordLandscape' },
  { value: 'portrait', label: 'recordPortrait' },
];

function Field({ label, off = false, children }: { label: string; off?: boolean; children: ComponentChildren }) {
  return (
    <label class={off ? 'field off' : 'field'}>
      <span class="field-label">{label}</span>
      {children}
    </label>
  );
}

function Select<T extends string>(props: {
  label: MessageKey;
  value: T;
  choices: readonly Choice<T>[];
  disabled?: boolean;
  onChange: (value: T) => void;
}) {
  const { label, value, choices, disabled = false, onChange } = props;
  return (
    <Field label={translate(label)} off={disabled}>
      <select value={value} disabled={disabled} onChange={(event) => onChange(event.currentTarget.value as T)}>
        {choices.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {translate(choice.label)}
          </option>
        ))}
      </select>
    </Field>
  );
}

function Check(props: { text: string; checked: boolean; disabled?: boolean; onChange: (checked: boolean) => void }) {
  const { text, checked, disabled = false, onChange } = props;
  return (
    <label class="check">
      <input
        type="checkbox"
        checked={checked}
        disabled={disabled}
        onChange={(event) => onChange(event.currentTarget.checked)}
      />
      <span>{text}</span>
    </label>
  );
}

function Group({ heading, children }: { heading?: MessageKey; children: ComponentChildren }) {
  return (
    <div class="settings-group">
      {heading !== undefined && <h3>{translate(heading)}</h3>}
      {children}
    </div>
  );
}

/** The shell's actions the settings panel uses. */
export type SettingsActions = Pick<
  Shell,
  | 'closeSettings'
  | 'patchSettings'
  | 'setCaptionText'
  | 'setVersion'
  | 'setZoomArea'
  | 'showLicence'
  | 'startZoomChoice'
>;

export interface SettingsPanelProps {
  readonly shell: SettingsActions;
  readonly settings: Settings;
  readonly language: string;
  readonly versions: readonly Piece[];
  readonly versionIndex: number;
  /** A piece is shown, so an area of it can be chosen. */
  readonly pieceShown: boolean;
  readonly zoomChosen: boolean;
  readonly captionText: string;
  readonly canRecord: boolean;
  readonly largeScreen: boolean;
  /** The account group. */
  readonly account?: ComponentChildren;
}

export function SettingsPanel(props: SettingsPanelProps) {
  const {
    shell,
    settings,
    language,
    versions,
    versionIndex,
    pieceShown,
    zoomChosen,
    captionText,
    canRecord,
    largeScreen,
  } = props;
  const patch = (changes: Partial<Settings>) => shell.patchSettings(changes);
  const handRow = (hand: HandLetter, name: MessageKey) => (
    <div class="field toggles" role="group" aria-label={translate(name)}>
      <span class="hand-name">{translate(name)}</span>
      <Check
        text={translate('handShown')}
        checked={!settings.hidden[hand]}
        onChange={(shown) => patch({ hidden: { ...settings.hidden, [hand]: !shown } })}
      />
      <Check
        text={translate('handSound')}
        checked={!settings.silent[hand]}
        onChange={(sounds) => patch({ silent: { ...settings.silent, [hand]: !sounds } })}
      />
    </div>
  );
  const immersive = settings.immersive;
  const zoomOn = immersive && pieceShown;
  const record = settings.record;

  return (
    <section class="settings" role="dialog" aria-label={translate('settings')}>
      <div class="settings-head">
        <h2>{translate('settings')}</h2>
        <CloseButton onClose={() => shell.closeSettings()} />
      </div>
      <div class="settings-body">
        <div class="settings-grid">
          <Group heading="groupInstrument">
            {versions.length > 1 && (
              <Field label={translate('instrument')}>
                <select
                  value={String(versionIndex)}
                  onChange={(event) => shell.setVersion(Number(event.currentTarget.value))}
                >
                  {versions.map((version, index) => (
                    <option key={index} value={String(index)}>
                      {cutText(localizedName(version.instrument.name, language))}
                    </option>
                  ))}
                </select>
              </Field>
            )}
            <Select label="view" value={settings.view} choices={viewChoices} onChange={(view) => patch({ view })} />
            <Select
              label="labels"
              value={settings.labels}
              choices={labelChoices}
              onChange={(labels) => patch({ labels })}
            />
            <Select label="names" value={settings.names} choices={nameChoices} onChange={(names) => patch({ names })} />
            <Select
              label="chords"
              value={settings.chords}
              choices={chordChoices}
              onChange={(chords) => patch({ chords })}
            />
            <Select
              label="chordNotes"
              value={settings.chordNotes}
              choices={chordNoteChoices}
              onChange={(chordNotes) => patch({ chordNotes })}
            />
            <Select
              label="octaves"
              value={settings.octaves}
              choices={octaveChoices}
              onChange={(octaves) => patch({ octaves })}
            />
            <Check
              text={translate('duplicates')}
              checked={settings.duplicates}
              onChange={(duplicates) => patch({ duplicates })}
            />
          </Group>
          <Group heading="groupShow">
            <Check text={`${translate('lanes')} (N)`} checked={settings.lanes} onChange={(lanes) => patch({ lanes })} />
            <Check
              text={translate(largeScreen ? 'staff' : 'staffPhone')}
              checked={settings.staff}
              onChange={(staff) => patch({ staff })}
            />
            <div class="field hands">
              {handRow('L', 'leftHand')}
              {handRow('R', 'rightHand')}
            </div>
          </Group>
          <Group heading="groupFullscreen">
            <Check text={translate('immersive')} checked={immersive} onChange={(on) => patch({ immersive: on })} />
            <Field label={translate('immersiveDelay', { count: settings.immersiveDelay })} off={!immersive}>
              <input
                type="range"
                min={0}
                max={10}
                step={1}
                value={settings.immersiveDelay}
                disabled={!immersive}
                onInput={(event) => patch({ immersiveDelay: Number(event.currentTarget.value) })}
              />
            </Field>
            <div class={zoomOn ? 'field zoom' : 'field zoom off'}>
              <span class="field-label">{translate('zoomArea')}</span>
              <p class="zoom-hint">{translate('zoomHint')}</p>
              <div class="zoom-chips">
                <button type="button" class="chip" disabled={!zoomOn} onClick={() => shell.startZoomChoice()}>
                  {translate('zoomChoose')}
                </button>
                <button
                  type="button"
                  class="chip"
                  disabled={!(immersive && zoomChosen)}
                  onClick={() => shell.setZoomArea(undefined)}
                >
                  {translate('zoomReset')}
                </button>
              </div>
            </div>
          </Group>
          {canRecord && (
            <Group heading="groupVideo">
              <Check text={translate('record')} checked={record} onChange={(on) => patch({ record: on })} />
              <Select
                label="recordFormat"
                value={settings.recordFormat}
                choices={formatChoices}
                disabled={!record}
                onChange={(recordFormat) => patch({ recordFormat })}
              />
              <div class={record ? 'field caption' : 'field caption off'}>
                <Check
                  text={translate('caption')}
                  checked={settings.caption}
                  disabled={!record}
                  onChange={(caption) => patch({ caption })}
                />
                <Field label={translate('captionTitle')}>
                  <input
                    type="text"
                    value={captionText}
                    disabled={!record || !settings.caption}
                    onInput={(event) => shell.setCaptionText(event.currentTarget.value)}
                  />
                </Field>
                <Field label={translate('siteName')}>
                  <input
                    type="text"
                    placeholder="example.com"
                    value={settings.siteName}
                    disabled={!record || !settings.caption}
                    onInput={(event) => patch({ siteName: event.currentTarget.value })}
                  />
                </Field>
              </div>
            </Group>
          )}
          <Group>
            <Check text={translate('demoMenu')} checked={settings.demos} onChange={(demos) => patch({ demos })} />
            <Field label={translate('language')}>
              <select value={language} onChange={(event) => void setLanguage(event.currentTarget.value)}>
                {languages.map(({ code, name }) => (
                  <option key={code} value={code}>
                    {name}
                  </option>
                ))}
              </select>
            </Field>
          </Group>
          {props.account}
        </div>
        <footer class="settings-credits">
          <p class="credits">
            {translate('soundCredits')}{' '}
            <button type="button" class="licence-link" onClick={() => shell.showLicence('sound')}>
              {translate('license')}
            </button>
          </p>
          <p class="credits">
            {translate('musicFontCredits')}{' '}
            <button type="button" class="licence-link" onClick={() => shell.showLicence('font')}>
              {translate('license')}
            </button>
          </p>
        </footer>
      </div>
    </section>
  );
}
