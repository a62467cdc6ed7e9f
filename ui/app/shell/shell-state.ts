// The shell's state table: every value the player shows, kept in one record that only the
// shell replaces. The concerns that act on it (opening, the engine, position, toasts) each
// live in a file of their own and hand the shell the changes to make.
import type { Piece } from '../../model/documents';
import type { PieceSeconds } from '../../model/units';
import { type LoopState, type Offset, noLoop } from './loop-machine';
import { type PlayPhase, paused } from './play-machine';
import type { Toast } from './shell-toasts';

/** The licence texts the settings panel can show: the recordings' and the music font's. */
export type LicenceName = 'sound' | 'font';

export interface ShellState<E> {
  readonly piece?: Piece;
  readonly versionIndex: number;
  readonly errorText?: string;
  readonly warningCount: number;
  readonly phase: PlayPhase;
  readonly rate: number;
  readonly loop: LoopState;
  readonly dialogOffset: Offset;
  // The panels are independent layers, not one choice: the licence opens over the settings
  // panel and the library over the open dialog, each closing back to the one beneath.
  readonly settingsOpen: boolean;
  readonly openDialogOpen: boolean;
  readonly libraryOpen: boolean;
  readonly licence?: LicenceName;
  readonly selectingZoom: boolean;
  readonly shownPosition: PieceSeconds;
  readonly shownMode: string;
  readonly captionText: string;
  readonly toast?: Toast;
  /** The engine the stage reads; made at mount, replaced by `ensureEngine`. */
  readonly engine?: E;
}

export const initialState: ShellState<never> = {
  versionIndex: 0,
  warningCount: 0,
  phase: paused,
  rate: 1,
  loop: noLoop,
  dialogOffset: { x: 0, y: 0 },
  settingsOpen: false,
  openDialogOpen: false,
  libraryOpen: false,
  selectingZoom: false,
  shownPosition: 0,
  shownMode: '',
  captionText: '',
};
