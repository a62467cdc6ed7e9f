import { describe, expect, it } from 'vitest';

import { type PlayEvent, type PlayPhase, countdownOf, isImmersed, isPlaying, paused, playStep } from './play-machine';

const countingDown = (left: number): PlayPhase => ({ kind: 'countdown', left });
const starting: PlayPhase = { kind: 'starting' };
const playing: PlayPhase = { kind: 'playing' };
const press = (immersive: boolean, delay: number, enginePlaying = false): PlayEvent => ({
  type: 'press',
  immersive,
  delay,
  enginePlaying,
});

describe('play states', () => {
  it.each<[string, PlayPhase, PlayEvent, PlayPhase, string[]]>([
    [
      'paused, play with immersive on and a delay: counting down',
      paused,
      press(true, 3),
      countingDown(3),
      ['startCountdown'],
    ],
    ['paused, play with immersive off: starting', paused, press(false, 3), starting, ['startPlaying']],
    ['paused, play with a delay of 0: starting at once', paused, press(true, 0), starting, ['startPlaying']],
    ['counting down, a second passes, more left', countingDown(3), { type: 'second' }, countingDown(2), []],
    [
      'counting down, the last second passes: starting',
      countingDown(1),
      { type: 'second' },
      starting,
      ['stopCountdown', 'startPlaying'],
    ],
    ['counting down, a press cancels it', countingDown(2), press(true, 2), paused, ['stopCountdown']],
    ['starting, the engine plays', starting, { type: 'started' }, playing, []],
    ['starting, a further press is a further start', starting, press(true, 2), starting, []],
    ['playing, a press pauses the engine', playing, press(true, 2, true), paused, ['pauseEngine']],
    ['playing, the end of the piece', playing, { type: 'ended' }, paused, []],
    ['playing, a new plan loads', playing, { type: 'newPlan' }, paused, []],
  ])('%s', (_name, from, event, to, effects) => {
    expect(playStep(from, event)).toEqual({ phase: to, effects });
  });

  it('counts a delay of 3 as 3, 2, 1 and then starts', () => {
    let step = playStep(paused, press(true, 3));
    const shown = [countdownOf(step.phase)];
    while (step.phase.kind === 'countdown') {
      step = playStep(step.phase, { type: 'second' });
      shown.push(countdownOf(step.phase));
    }
    expect(shown).toEqual([3, 2, 1, undefined]);
    expect(step).toEqual({ phase: starting, effects: ['stopCountdown', 'startPlaying'] });
  });

  it('ends a countdown whose delay is not a whole number once it falls to 0 or below', () => {
    let phase = playStep(paused, press(true, 1.5)).phase;
    phase = playStep(phase, { type: 'second' }).phase;
    expect(phase).toEqual(countingDown(0.5));
    expect(playStep(phase, { type: 'second' })).toEqual({
      phase: starting,
      effects: ['stopCountdown', 'startPlaying'],
    });
  });

  it('stops a countdown when a piece arrives during it, rather than starting the new piece', () => {
    expect(playStep(countingDown(2), { type: 'newPlan' })).toEqual({ phase: paused, effects: ['stopCountdown'] });
  });

  it('undoes a start that a pause or a new plan overtook', () => {
    const afterNewPlan = playStep(starting, { type: 'newPlan' }).phase;
    expect(playStep(afterNewPlan, { type: 'started' })).toEqual({ phase: paused, effects: ['pauseEngine'] });
    expect(playStep(countingDown(2), { type: 'started' })).toEqual({
      phase: countingDown(2),
      effects: ['pauseEngine'],
    });
  });

  it('pauses whenever the engine plays, whatever the phase says', () => {
    expect(playStep(starting, press(false, 0, true))).toEqual({ phase: paused, effects: ['pauseEngine'] });
  });

  it('goes back to paused when a start fails, and ignores the stray events of other phases', () => {
    expect(playStep(starting, { type: 'startFailed' }).phase).toEqual(paused);
    expect(playStep(paused, { type: 'ended' }).phase).toEqual(paused);
    expect(playStep(playing, { type: 'second' }).phase).toEqual(playing);
  });

  it('is immersed while counting down, starting and playing with the setting on', () => {
    expect([paused, countingDown(2), starting, playing].map((p) => isImmersed(true, p))).toEqual([
      false,
      true,
      true,
      true,
    ]);
    expect([paused, countingDown(2), starting, playing].map((p) => isImmersed(false, p))).toEqual([
      false,
      false,
      false,
      false,
    ]);
    expect([paused, countingDown(2), starting, playing].map(isPlaying)).toEqual([false, false, false, true]);
  });
});
