// The player's keys as the shell answers them: each shortcut a named action on the shell, and
// Escape closing what it closes. Only the actions named here reach the keys.
import { type ShortcutAction, shortcutFor } from './shortcuts';

/** What of the shell's state decides what a key does. */
export interface KeyState {
  /** A piece version is open. */
  readonly pieceOpen: boolean;
  /** A dialog that keeps the player's keys from the player is shown. */
  readonly blockingDialog: boolean;
  readonly licenceShown: boolean;
  readonly openDialogShown: boolean;
  readonly loopDialogShown: boolean;
}

/** What the keys read of the shell and the actions they run. */
export interface KeyActions {
  readonly keyState: KeyState;
  togglePlay(): void;
  stepBarBack(): void;
  stepBarForward(): void;
  seekTo(seconds: number): void;
  loopAction(): void;
  toggleMetronome(): void;
  toggleLanes(): void;
  closeLicence(): void;
  closeOpenDialog(): void;
  cancelLoopDialog(): void;
}

/** What each shortcut does. */
export const shortcutActions: Readonly<Record<ShortcutAction, (shell: KeyActions) => void>> = {
  togglePlay: (shell) => shell.togglePlay(),
  stepBarBack: (shell) => shell.stepBarBack(),
  stepBarForward: (shell) => shell.stepBarForward(),
  toStart: (shell) => shell.seekTo(0),
  loop: (shell) => shell.loopAction(),
  metronome: (shell) => shell.toggleMetronome(),
  lanes: (shell) => shell.toggleLanes(),
};

function shortcutOf(event: KeyboardEvent, shell: KeyActions): ShortcutAction | undefined {
  const { pieceOpen, blockingDialog } = shell.keyState;
  return shortcutFor(event, { pieceOpen, blockingDialog });
}

function keyDown(event: KeyboardEvent, shell: KeyActions): void {
  if (event.key === 'Escape') {
    if (shell.keyState.licenceShown) shell.closeLicence();
    if (shell.keyState.openDialogShown) shell.closeOpenDialog();
    if (shell.keyState.loopDialogShown) {
      event.preventDefault();
      shell.cancelLoopDialog();
    }
    return;
  }
  const action = shortcutOf(event, shell);
  if (action === undefined) return;
  event.preventDefault();
  shortcutActions[action](shell);
}

// Space on a focused button would also press the button when the key comes up, undoing
// what the shortcut did; the key is the shortcut's alone.
function keyUp(event: KeyboardEvent, shell: KeyActions): void {
  if (shortcutOf(event, shell) !== undefined) event.preventDefault();
}

/** Answers the keys of `keys` on `shell` until the returned function is called. */
export function listenToKeys(keys: EventTarget, shell: KeyActions): () => void {
  const down = (event: Event) => keyDown(event as KeyboardEvent, shell);
  const up = (event: Event) => keyUp(event as KeyboardEvent, shell);
  keys.addEventListener('keydown', down);
  keys.addEventListener('keyup', up);
  return () => {
    keys.removeEventListener('keydown', down);
    keys.removeEventListener('keyup', up);
  };
}
