// Assertions on the engine's measurements that hold alike in Chromium and in the
// program's own web view, so both test files judge a scene by the same rules.
import { expect } from 'vitest';
import { midiToHz } from '../../model/units';
import type {
  Command,
  clicksWhileMuted,
  commandWhilePlaying,
  countIn,
  pauseWithLatency,
  pressAcrossLoopEnd,
  stalledPlaying,
  wakeOutputs,
} from './engine-checks';

/** Clicks on time, the accented ones at 1760 Hz and the others at 1320 Hz, then the piece. */
export function expectCountIn(
  got: Awaited<ReturnType<typeof countIn>>,
  interval: number,
  rate: number,
  accented: number[],
): void {
  got.clicks.forEach((c, k) => {
    expect(Math.abs(c.onset - (0.05 + (k * interval) / rate))).toBeLessThan(0.001);
    if (accented.includes(k)) expect(c.high).toBeGreaterThan(10 * c.low);
    else expect(c.low).toBeGreaterThan(10 * c.high);
    expect(c.silentAfter).toBeLessThan(1e-3);
  });
  // The piece starts one interval after the last click: 4 s after the first at rate 0.5.
  expect(Math.abs(got.note - got.start)).toBeLessThan(0.001);
  expect(got.noteTone).toBeGreaterThan(0.01);
}

/** A command given while playing, and where playing must go on from. */
export interface CommandCase {
  name: string;
  command: Command;
  /**
   * Piece time from which playing starts again 0.05 s after the command; 'rendered' for the
   * position being rendered at the command; absent when playing goes on without a break.
   */
  restart?: number | 'rendered';
  /** The rate after the command. */
  rate: number;
}

export const commandCases: CommandCase[] = [
  {
    name: 'a seek while playing goes on from the new position',
    command: { from: 0, at: 1, seek: 8 },
    restart: 8,
    rate: 1,
  },
  {
    name: 'a seek to the end while playing starts again from 0',
    command: { from: 3, at: 1, seek: 16 },
    restart: 0,
    rate: 1,
  },
  {
    name: 'a seek to the end while playing starts again from the loop start',
    command: { from: 3, loop: { start: 2, end: 6 }, at: 1, seek: 16 },
    restart: 2,
    rate: 1,
  },
  {
    name: 'another rate while playing re-anchors and goes on',
    command: { from: 0, at: 1, rate: 2 },
    restart: 'rendered',
    rate: 2,
  },
  // Commanded away from a change of note, so that a gap would show.
  { name: 'the same rate again changes nothing', command: { from: 0, at: 0.6, rate: 1 }, rate: 1 },
  {
    name: 'a loop that excludes the position moves to its start and goes on playing',
    command: { from: 0, at: 1, setLoop: { start: 5, end: 8 } },
    restart: 5,
    rate: 1,
  },
  { name: 'a press already sounding at the start position is played at once', command: { from: 2.5, at: 1 }, rate: 1 },
];

/** The piece time at a clock time, by the case's rule. */
function expectedPosition(c: CommandCase, commandClock: number, clock: number): number {
  const { from } = c.command;
  if (c.restart === undefined || clock <= commandClock) return clock < 0.05 ? from : from + clock - 0.05;
  const restart = c.restart === 'rendered' ? from + commandClock - 0.05 : c.restart;
  // During the start delay the position stays where playing will start.
  return clock < commandClock + 0.05 ? restart : restart + (clock - commandClock - 0.05) * c.rate;
}

/** Each note of `commandWhilePlaying` is MIDI 60 plus its piece second. */
const noteAt = (piece: number): number => midiToHz(60 + Math.floor(piece));

export function expectCommand(c: CommandCase, got: Awaited<ReturnType<typeof commandWhilePlaying>>): void {
  expect(got.playing).toBe(true);
  for (const [clock, position] of got.positions) {
    expect(Math.abs(position - expectedPosition(c, got.commandClock, clock)), `position at ${clock}`).toBeLessThan(
      1e-6,
    );
  }
  // The middles of the windows [0.2, 0.45) and [command + 0.2, command + 0.45) of clock.
  const before = expectedPosition(c, got.commandClock, 0.325);
  const after = expectedPosition(c, got.commandClock, got.commandClock + 0.325);
  expect(Math.abs(got.pitchBefore / noteAt(before) - 1), `pitch before, ${got.pitchBefore} Hz`).toBeLessThan(0.03);
  expect(Math.abs(got.pitchAfter / noteAt(after) - 1), `pitch after, ${got.pitchAfter} Hz`).toBeLessThan(0.03);
  // Without a restart the sound goes on through the command, with no gap.
  if (c.restart === undefined) expect(got.quietestAround).toBeGreaterThan(0.3 * got.steady);
}

/** The crossing press is cut at the loop end, and the loop's first note follows. */
export function expectCutAtLoopEnd(got: Awaited<ReturnType<typeof pressAcrossLoopEnd>>): void {
  expect(got.crossingBefore).toBeGreaterThan(0.01);
  expect(got.crossingAfter).toBeLessThan(0.02 * got.crossingBefore);
  expect(Math.abs(got.pitchAfter / midiToHz(61) - 1)).toBeLessThan(0.03);
}

/** Paused, the position is the rendered one, 0.1 s (the latency) ahead of the heard one, and playing goes on from it. */
export function expectPauseAtRendered(got: Awaited<ReturnType<typeof pauseWithLatency>>): void {
  expect(got.heard).toBeCloseTo(got.pauseClock - 0.05 - 0.1, 6);
  expect(got.paused).toBeCloseTo(got.pauseClock - 0.05, 6);
  expect(got.playing).toBe(true);
  expect(got.positions.length).toBeGreaterThan(10);
  for (const [clock, position] of got.positions) {
    const heard = clock - 0.1;
    const start = got.resumeClock + 0.05;
    expect(position, `position at ${clock}`).toBeCloseTo(heard < start ? got.paused : got.paused + heard - start, 6);
  }
}

export function expectWake(got: Awaited<ReturnType<typeof wakeOutputs>>): void {
  expect(got).toMatchObject({ refused: false, hanging: false, running: true });
  // The wait for a resume that never settles ends after the given time.
  expect(got.waited).toBeGreaterThanOrEqual(95);
}

/** Every click sounds, the one already handed to the clock at the mute too; the muted hand fades, the other goes on. */
export function expectClicksWhileMuted(got: Awaited<ReturnType<typeof clicksWhileMuted>>): void {
  got.clicks.forEach((c, k) => {
    expect(c.click, `click ${k}`).toBeGreaterThan(0.02);
    expect(c.click, `click ${k}`).toBeGreaterThan(5 * c.between);
  });
  expect(got.rightAfter).toBeLessThan(0.01 * got.rightBefore);
  expect(got.leftAfter).toBeGreaterThan(0.01);
}

/** The scenes of `stalledPlaying`, and whether sounds came due beyond what was handed over early (2 s ahead). */
export const stallCases: Array<[name: string, lost: boolean]> = [
  ['a stall of 0.5 s', false],
  ['a stall of 1.5 s', false],
  ['a stall of 3 s', true],
  ['a stall of 5 s', true],
  ['a stall across a loop wrap', true],
  ['a stall across several loop wraps', true],
  ['a seek just after a stall', true],
];

/** Nothing heard twice, every press on time again after the stall, and what was lost said once with its counts. */
export function expectStalled(got: Awaited<ReturnType<typeof stalledPlaying>>, lostAny: boolean): void {
  expect(got.twice).toEqual([]);
  expect(got.heardAfter).toBeGreaterThan(20);
  expect(got.unstarted).toBe(0);
  const { late, lost } = got.overdue;
  expect(lost > 0).toBe(lostAny);
  expect(got.said).toEqual(
    lostAny ? [expect.stringContaining(`${late} sounds started late and ${lost} could no longer be heard`)] : [],
  );
}
