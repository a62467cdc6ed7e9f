// The ✕ that closes a dialog or panel, named for screen readers and as its tooltip.
import { translate } from './i18n';

export interface CloseButtonProps {
  readonly onClose: () => void;
  /** Classes besides "icon-button", for where the dialog places it. */
  readonly extra?: string;
}

export function CloseButton({ onClose, extra }: CloseButtonProps) {
  const label = translate('close');
  return (
    <button
      type="button"
      class={extra === undefined ? 'icon-button' : `icon-button ${extra}`}
      aria-label={label}
      title={label}
      onClick={() => onClose()}
    >
      ✕
    </button>
  );
}
