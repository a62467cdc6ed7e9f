// The player's keys, taken by physical key code so that they sit in the same place with
// every keyboard layout. Modifiers are not looked at, and a held key repeats.

export type ShortcutAction =
  'togglePlay' | 'stepBarBack' | 'stepBarForward' | 'toStart' | 'loop' | 'metronome' | 'lanes';

export const shortcutKeys: Readonly<Record<string, ShortcutAction>> = {
  Space: 'togglePlay',
  ArrowLeft: 'stepBarBack',
  ArrowRight: 'stepBarForward',
  Home: 'toStart',
  KeyL: 'loop',
  KeyM: 'metronome',
  KeyN: 'lanes',
};

export interface ShortcutContext {
  /** A piece version is open. */
  readonly pieceOpen: boolean;
  /** The open dialog or the library dialog is shown. */
  readonly blockingDialog: boolean;
}

/** Whether a key typed into this element belongs to the element. */
export function takesKeys(target: EventTarget | null): boolean {
  const name = (target as { tagName?: unknown } | null)?.tagName;
  return name === 'INPUT' || name === 'SELECT' || name === 'TEXTAREA';
}

/** The action of a key press, or none when the key is not the player's here. */
export function shortcutFor(
  event: { readonly code: string; readonly target: EventTarget | null },
  { pieceOpen, blockingDialog }: ShortcutContext,
): ShortcutAction | undefined {
  if (!pieceOpen || blockingDialog || takesKeys(event.target)) return undefined;
  return shortcutKeys[event.code];
}
