// The loop dialog: pick the loop's start bar, then its end bar, with a slider or a
// number; it floats above the transport bar and can be dragged by its title.
import { useRef } from 'preact/hooks';

import { translate } from './i18n';
import {
  type Box,
  type LoopDialog as LoopDialogState,
  type LoopState,
  type Offset,
  dragOffset,
  lowestBar,
  type Shell,
} from './shell';
import './LoopDialog.css';

interface Drag {
  readonly pointer: number;
  readonly x: number;
  readonly y: number;
  readonly start: Offset;
  readonly box: Box;
}

/** What the loop dialog reads of the shell and the actions it uses. */
export interface LoopDialogActions extends Pick<
  Shell,
  'pickLoopBar' | 'editLoopText' | 'settleLoopText' | 'loopAction' | 'cancelLoopDialog' | 'setDialogOffset'
> {
  readonly state: { readonly dialogOffset: Offset };
}

export interface LoopDialogProps {
  readonly shell: LoopDialogActions;
  readonly loop: LoopState;
  readonly dialog: LoopDialogState;
  readonly lastBar: number;
}

export function LoopDialog({ shell, loop, dialog, lastBar }: LoopDialogProps) {
  const box = useRef<HTMLDivElement>(null);
  const drag = useRef<Drag | undefined>(undefined);
  const title = translate(dialog.step === 'from' ? 'loopStartTitle' : 'loopEndTitle');
  const offset = shell.state.dialogOffset;
  const endDrag = () => (drag.current = undefined);

  return (
    <div
      ref={box}
      class="loop-dialog"
      role="dialog"
      aria-label={title}
      style={{ '--dx': `${offset.x}px`, '--dy': `${offset.y}px` }}
    >
      <div
        class="loop-handle"
        onPointerDown={(event) => {
          const rect = box.current?.getBoundingClientRect();
          if (rect === undefined) return;
          event.currentTarget.setPointerCapture(event.pointerId);
          drag.current = { pointer: event.pointerId, x: event.clientX, y: event.clientY, start: offset, box: rect };
        }}
        onPointerMove={(event) => {
          const held = drag.current;
          if (held === undefined || held.pointer !== event.pointerId) return;
          const size = { width: innerWidth, height: innerHeight };
          shell.setDialogOffset(dragOffset(held.start, held.box, size, event.clientX - held.x, event.clientY - held.y));
        }}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
      >
        {title}
      </div>
      <div class="loop-pick">
        <input
          type="range"
          aria-label={translate('loopBar')}
          min={lowestBar(loop)}
          max={lastBar}
          step={1}
          value={dialog.bar}
          onInput={(event) => shell.pickLoopBar(dialog.step, Number(event.currentTarget.value))}
        />
        <label for="loop-bar">{translate('loopBar')}</label>
        <input
          id="loop-bar"
          class="loop-bar"
          type="text"
          inputMode="numeric"
          value={dialog.text}
          onInput={(event) => shell.editLoopText(event.currentTarget.value)}
          onBlur={() => shell.settleLoopText()}
          onKeyDown={(event) => {
            if (event.key !== 'Enter') return;
            event.preventDefault();
            shell.loopAction();
          }}
        />
        <span class="loop-last">/ {lastBar}</span>
      </div>
      <p class="loop-hint">{translate('loopDialogHint')}</p>
      <div class="loop-actions">
        <button type="button" onClick={() => shell.cancelLoopDialog()}>
          {translate('loopCancel')}
        </button>
        <button type="button" class="primary" onClick={() => shell.loopAction()}>
          {translate(dialog.step === 'from' ? 'loopNext' : 'loopDone')}
        </button>
      </div>
    </div>
  );
}
