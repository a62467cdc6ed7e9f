// The row of pills over the stage: the bar and beat, the loop, each hand's register and
// the left hand's mode.
import type { Piece } from '../model/documents';
import { localizedName } from '../model/names';
import type { PlaybackPlan } from '../model/plan';
import type { HandLetter } from '../model/types';
import type { PieceSeconds } from '../model/units';
import { translate } from './i18n';
import { RegisterSymbol } from './icons';
import { type BarLoop, shownBarBeat } from './shell';
import { cutText, isolatedText } from '../views/shown-text';
import './StatusPills.css';

export interface StatusPillsProps {
  readonly plan: PlaybackPlan;
  readonly version: Piece;
  readonly position: PieceSeconds;
  readonly mode: string;
  readonly loop: BarLoop | undefined;
  readonly language: string;
}

const hands: readonly [HandLetter, 'registerRight' | 'registerLeft'][] = [
  ['R', 'registerRight'],
  ['L', 'registerLeft'],
];

export function StatusPills({ plan, version, position, mode, loop, language }: StatusPillsProps) {
  const modes = version.instrument.leftHand.modes;
  return (
    <div class="status">
      <span class="pill">{translate('bar', shownBarBeat(plan, position))}</span>
      {loop !== undefined && (
        <span class="pill loop">
          {loop.to === undefined ? translate('loopFrom', loop) : translate('loopBars', loop)}
        </span>
      )}
      {hands.map(([hand, tooltip]) => {
        const register = plan.registerAt(hand, position);
        return (
          register !== undefined && (
            <span key={hand} class="pill register" title={translate(tooltip)}>
              <RegisterSymbol register={register} hand={hand} size={16} />
              <span>{cutText(localizedName(register.name, language))}</span>
            </span>
          )
        );
      })}
      {modes.length > 1 && (
        <span class="pill accent">
          <span>
            {translate('mode', { mode: isolatedText(localizedName(modes.find((m) => m.id === mode)?.name, language)) })}
          </span>
        </span>
      )}
    </div>
  );
}
