// A round transport button: an icon, with its message as label and tooltip.
import { useLayoutEffect, useRef } from 'preact/hooks';

import { type MessageKey, translate } from './i18n';
import { Icon, type IconName } from './icons';
import './RoundButton.css';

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
  const button = useRef<HTMLButtonElement>(null);
  // The web view reads a tooltip again only when the pointer moves or the element under it
  // loses its box. A button that changes its meaning under a resting pointer (play turning
  // into pause, or back when the piece ends) gives up its box for one layout, so that the
  // tooltip shown names what a click does now. Nothing is painted in between.
  useLayoutEffect(() => {
    const element = button.current;
    if (element === null || !element.matches(':hover')) return;
    element.style.display = 'none';
    // eslint-disable-next-line @typescript-eslint/no-meaningless-void-operator -- the read forces that layout
    void element.offsetWidth;
    element.style.display = '';
  }, [text]);
  return (
    <button
      ref={button}
      type="button"
      class={extra ? `round ${extra}` : 'round'}
      data-action={action}
      aria-label={text}
      title={text}
      onClick={onClick}
    >
      <Icon name={icon} size={size} />
    </button>
  );
}
