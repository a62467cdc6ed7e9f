// A round transport button: an icon, with its message as label and tooltip.
import { type MessageKey, translate } from './i18n';
import { Icon, type IconName } from './icons';

export interface RoundButtonProps {
  readonly icon: IconName;
  readonly size: number;
  readonly label: MessageKey;
  readonly onClick: () => void;
  /** Classes besides "round". */
  readonly extra?: string;
  readonly action?: string;
}

export function RoundButton({ icon, size, label, onClick, extra, action }: RoundButtonProps) {
  const text = translate(label);
  return (
    <button type="button" class={extra ? `round ${extra}` : 'round'} data-action={action} aria-label={text} title={text} onClick={onClick}>
      <Icon name={icon} size={size} />
    </button>
  );
}
