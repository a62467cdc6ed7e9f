// What the shell shows of the open piece: its versions, the chosen one, the plan built
// from it, the last bar, and the version as drawn (without auxiliary duplicate rows
// unless they are wanted). Rebuilt only when the piece, the version or that choice
// changes — never per frame.
import type { Piece } from '../../model/documents';
import { filterDuplicateRows } from '../../model/instrument';
import { pieceVersions } from '../../model/piece';
import { buildPlan } from '../../model/plan';
import type { PlaybackPlan } from '../../model/plan';
import { lastBarOf } from './timeline';

export interface PieceView {
  readonly versions: readonly Piece[];
  readonly chosen?: Piece;
  /** Always built from the unfiltered version: the sound does not depend on what is drawn. */
  readonly plan?: PlaybackPlan;
  readonly lastBar: number;
  /** The chosen version as the stage draws it. */
  readonly shownPiece?: Piece;
}

const empty: PieceView = { versions: [], lastBar: 1 };

/** The piece drawn without its auxiliary duplicate rows. */
export function withoutDuplicateRows(piece: Piece): Piece {
  return { ...piece, instrument: filterDuplicateRows(piece.instrument, piece.score.events) };
}

/** The zoom-area key of what is shown: instrument id, "|" and the view; empty without a piece. */
export const zoomKeyOf = (shown: Piece | undefined, view: string): string =>
  shown ? `${shown.instrument.id}|${view}` : '';

/** A memo of the piece view on its three inputs, in two stages so that the duplicates choice never rebuilds the plan. */
export function pieceViewMemo(): (piece: Piece | undefined, versionIndex: number, duplicates: boolean) => PieceView {
  let base: { piece: Piece | undefined; versionIndex: number; view: PieceView } | undefined;
  let shown: { base: PieceView; duplicates: boolean; view: PieceView } | undefined;
  return (piece, versionIndex, duplicates) => {
    if (base === undefined || base.piece !== piece || base.versionIndex !== versionIndex) {
      const versions = piece ? pieceVersions(piece) : [];
      const chosen = versions[versionIndex] ?? versions[0];
      const plan = chosen ? buildPlan(chosen) : undefined;
      base = { piece, versionIndex, view: chosen ? { versions, chosen, plan, lastBar: lastBarOf(plan) } : empty };
    }
    if (shown === undefined || shown.base !== base.view || shown.duplicates !== duplicates) {
      const { chosen } = base.view;
      const shownPiece = chosen && !duplicates ? withoutDuplicateRows(chosen) : chosen;
      shown = { base: base.view, duplicates, view: { ...base.view, shownPiece } };
    }
    return shown.view;
  };
}
