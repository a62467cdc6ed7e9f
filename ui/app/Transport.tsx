// The transport bar: the loop dialog when open, the clocks and seek bar, the practice
// toggles, the main buttons and the tempo.
import type { PlaybackPlan } from '../model/plan';
import type { PieceSeconds } from '../model/units';
import { translate } from './i18n';
import { Icon } from './icons';
import { LoopDialog, type LoopDialogActions } from './LoopDialog';
import { RoundButton } from './RoundButton';
import { type LoopState, loopLabel, loopMarks, type Shell, formatClock, ratePercent, seekBarStyle } from './shell';
import './Transport.css';

/** The shell's actions the transport bar uses, with those of the loop dialog it holds. */
export type TransportActions = LoopDialogActions &
  Pick<
    Shell,
    'togglePlay' | 'seekTo' | 'stepBarBack' | 'stepBarForward' | 'setTempo' | 'toggleMetronome' | 'toggleCountIn'
  >;

export interface TransportProps {
  readonly shell: TransportActions;
  readonly plan: PlaybackPlan;
  readonly lastBar: number;
  readonly position: PieceSeconds;
  readonly playing: boolean;
  readonly loop: LoopState;
  readonly rate: number;
  readonly metronome: boolean;
  readonly countIn: boolean;
}

const rateSteps = [25, 50, 75, 100, 125, 150, 175, 200];

/** The classes of a practice toggle. */
const toggleClass = (on: boolean, pending = false): string => `toggle${on ? ' on' : ''}${pending ? ' pending' : ''}`;

export function Transport({ shell, plan, lastBar, position, playing, loop, rate, metronome, countIn }: TransportProps) {
  const loopOn = loop.loop !== undefined || loop.dialog !== undefined;
  const loopPending = loop.dialog !== undefined || (loop.loop !== undefined && loop.loop.to === undefined);
  const playKey = playing ? 'pause' : 'play';
  return (
    <footer class="transport">
      {loop.dialog !== undefined && <LoopDialog shell={shell} loop={loop} dialog={loop.dialog} lastBar={lastBar} />}
      <div class="timeline">
        <span class="time">{formatClock(position)}</span>
        <input
          type="range"
          class="seek"
          aria-label={translate('position')}
          min={0}
          max={plan.duration}
          step={0.01}
          value={position}
          style={seekBarStyle(plan, position, loopMarks(loop))}
          onInput={(event) => shell.seekTo(Number(event.currentTarget.value))}
        />
        <span class="time">{formatClock(plan.duration)}</span>
      </div>
      <div class="controls">
        <div class="side practice">
          <button
            type="button"
            class={toggleClass(loopOn, loopPending)}
            aria-pressed={loopOn}
            title={`${translate('loopHint')} (L)`}
            onClick={() => shell.loopAction()}
          >
            <Icon name="loop" size={20} />
            <span>{loopLabel(loop.loop)}</span>
          </button>
          <button
            type="button"
            class={toggleClass(metronome)}
            aria-pressed={metronome}
            aria-label={translate('metronome')}
            title={`${translate('metronome')} (M)`}
            onClick={() => shell.toggleMetronome()}
          >
            <Icon name="metronome" size={20} />
          </button>
          <button
            type="button"
            class={toggleClass(countIn)}
            aria-pressed={countIn}
            title={translate('countInHint')}
            onClick={() => shell.toggleCountIn()}
          >
            1·2·3
          </button>
        </div>
        <div class="buttons">
          <RoundButton icon="toStart" size={26} label="stop" onClick={() => shell.seekTo(0)} />
          <RoundButton icon="barBack" size={28} label="barBack" onClick={() => shell.stepBarBack()} />
          <RoundButton
            icon={playKey}
            size={36}
            label={playKey}
            extra="play"
            action="play"
            onClick={() => shell.togglePlay()}
          />
          <RoundButton icon="barForward" size={28} label="barForward" onClick={() => shell.stepBarForward()} />
        </div>
        <div class="side tempo">
          <input
            type="range"
            aria-label={translate('tempo')}
            min={25}
            max={200}
            step={25}
            list="rate-steps"
            value={Math.round(rate * 100)}
            onInput={(event) => shell.setTempo(Number(event.currentTarget.value) / 100)}
          />
          <datalist id="rate-steps">
            {rateSteps.map((step) => (
              <option key={step} value={step} />
            ))}
          </datalist>
          <button
            type="button"
            class={rate === 1 ? 'rate' : 'rate on'}
            title={translate('tempoReset')}
            onClick={() => shell.setTempo(1)}
          >
            {ratePercent(rate)}
          </button>
        </div>
      </div>
    </footer>
  );
}
