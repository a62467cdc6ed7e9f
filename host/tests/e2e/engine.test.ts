// The playback engine inside the program's own web view: WebKitGTK decodes the shipped
// recordings from the embedded assets and renders the engine's scenes offline, the
// scheduler ticked every 25 ms of the rendering clock. The scenes and what they measure
// are the ones the Chromium tests use (ui/audio/testing/engine-checks.ts), loaded from
// the test build's probe module.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { CheckResult } from '../../../ui/testing/page-checks';
import { type Program, webViewChecks } from './harness';
import {
  commandCases,
  expectClicksWhileMuted,
  expectCommand,
  expectCountIn,
  expectCutAtLoopEnd,
  expectPauseAtRendered,
  expectStalled,
  expectWake,
  stallCases,
} from '../../../ui/audio/testing/engine-expect';
import { midiToHz as hz } from '../../../ui/model/units';
import { type OpenPlayer, openPlayer } from './player-driver';

let opened: OpenPlayer | undefined;
let program: Program;

const semitones = (n: number): number => 2 ** (n / 12);

const check = webViewChecks(() => program.session, 'engine');

/** Frames and frame rate of a FLAC file, from its STREAMINFO block. */
function flacLength(path: string): { frames: number; sampleRate: number } {
  const bytes = readFileSync(path);
  if (bytes.toString('latin1', 0, 4) !== 'fLaC' || (bytes[4]! & 0x7f) !== 0) throw new Error(`${path}: no STREAMINFO`);
  // Sample rate (20 bits), channels − 1 (3), bits − 1 (5), total frames (36).
  const fields = bytes.readBigUInt64BE(18);
  return { frames: Number(fields & 0xfffffffffn), sampleRate: Number(fields >> 44n) };
}

beforeAll(async () => {
  opened = await openPlayer({
    probe: { file: './assets/webkit-probe.js', loaded: "typeof velmoraChecks?.engine?.noteOnsets === 'function'" },
  });
  ({ program } = opened);
  expect(opened.violations).toEqual([]);
});

afterAll(() => opened?.close());

describe('the engine in the web view', () => {
  it('is ready with the six shipped FLAC recordings decoded at the output rate', async () => {
    const decoded = await check('decodedRecordings');
    const ready = await program.session.run<boolean>(
      'return (await velmoraProbe.scenes.renderScene({ seconds: 0.05, before: () => undefined })).ready;',
    );
    expect(ready).toBe(true);
    expect(decoded.map((d) => d.root)).toEqual([60, 66, 72, 78, 84, 90]);
    for (const d of decoded) {
      const file = flacLength(resolve(import.meta.dirname, `../../../assets/accordion-${d.root}.flac`));
      expect(file.sampleRate).toBe(22050);
      expect(d.sampleRate).toBe(44100);
      expect(d.channels).toBe(1);
      // Resampled to twice the rate: the same length in seconds, give or take a frame.
      expect(Math.abs(d.duration - file.frames / file.sampleRate), `recording ${d.root}`).toBeLessThan(
        1 / 22050 + 1e-9,
      );
    }
  });

  it('starts a note at its clock time within 1 ms', async () => {
    for (const { ready, onset, expected, delay } of await check('noteOnsets', [0.5, 1.2345])) {
      expect(ready).toBe(true);
      expect(Math.abs(onset - expected)).toBeLessThan(0.001);
      expect(delay).toBeLessThan(0.01);
    }
  });

  it('plays note 61 from the root-66 recording a fourth lower', async () => {
    const [root, lower] = await check('notePitches', [66, 61]);
    expect(Math.abs(root! / hz(66) - 1)).toBeLessThan(0.02);
    expect(Math.abs(lower! / hz(61) - 1)).toBeLessThan(0.02);
    // The rate 2^(−5/12), read from the samples.
    expect(Math.abs(lower! / root! - semitones(-5))).toBeLessThan(5e-4);
  });

  it.each([
    // beats, barBeats, interval (piece s), rate, accented clicks
    [4, 4, 0.5, 0.5, [0]],
    [7, 4, 0.25, 1, [0, 4]],
  ])('counts in %s clicks in bars of %s, %s s apart at rate %s', async (beats, barBeats, interval, rate, accented) => {
    const got = await check('countIn', beats, barBeats, interval, rate);
    expectCountIn(got, interval, rate, accented);
  });

  it('loops from 2 s to 6 s without a gap, and the position follows the wrap', async () => {
    const got = await check('loopWrap');
    expect(got.quietest).toBeGreaterThan(0.5 * got.steady);
    expect(got.quietestSecond).toBeGreaterThan(0.5 * got.steady);
    // Before the wrap the C5 of piece time 5.5 s; after it the A4 of 2 s.
    expect(got.beforeWrap).toBeGreaterThan(0.02);
    expect(got.afterWrapA).toBeGreaterThan(10 * got.afterWrapC);
    expect(got.positions.length).toBeGreaterThan(400);
    for (const [clock, position] of got.positions) {
      const expected = clock < 0.05 ? 0 : clock < 6.05 ? clock - 0.05 : clock < 10.05 ? clock - 4.05 : clock - 8.05;
      expect(Math.abs(position - expected)).toBeLessThan(1e-6);
    }
  });

  it('at rate 2 a one-second press lasts half as long at the same pitch', async () => {
    const normal = await check('pressAtRate', 1);
    const fast = await check('pressAtRate', 2);
    for (const [got, held] of [
      [normal, 1],
      [fast, 0.5],
    ] as const) {
      expect(Math.abs(got.onset - 0.05)).toBeLessThan(0.001);
      // Held, then silent at the end of the 0.12 s linear release.
      expect(Math.abs(got.silent - got.onset - (held + 0.12))).toBeLessThan(0.001);
    }
    // A recording's own tuning is a few cents off; the rate must not move it.
    expect(Math.abs(normal.pitch / 440 - 1)).toBeLessThan(0.01);
    expect(Math.abs(fast.pitch / normal.pitch - 1)).toBeLessThan(0.001);
  });

  it('fades a muted hand within 0.02 s while the other hand goes on', async () => {
    const got = await check('muteRightHand');
    expect(got.rightBefore).toBeGreaterThan(0.02);
    expect(got.rightAfter).toBeLessThan(0.01 * got.rightBefore);
    // A recording's fundamental swells and fades on its own, so the left hand is compared
    // with the same press played alone rather than with itself before the mute.
    expect(got.leftAlone).toBeGreaterThan(0.01);
    expect(Math.abs(got.leftSettled / got.leftAlone - 1)).toBeLessThan(0.05);
  });

  it('plays synthesized voices when a recording fails to decode', async () => {
    // A path missing from the embedded assets is answered with the page itself, so the
    // fetch succeeds and the decode fails; the root-66 recording is sent there.
    const got = await program.session.run<{
      missing: [number, string | null];
      voice: CheckResult<'engine', 'fallbackVoice'>;
    }>(`
      const realFetch = window.fetch;
      const missing = new URL('./assets/accordion-missing.flac', location.href);
      const answer = await realFetch(missing);
      window.fetch = (input, init) => realFetch(String(input).includes('/accordion-66-') ? missing : input, init);
      try {
        return { missing: [answer.status, answer.headers.get('content-type')], voice: await velmoraChecks.engine.fallbackVoice() };
      } finally {
        window.fetch = realFetch;
      }`);
    expect(got.missing[0]).toBe(200);
    expect(got.missing[1]).toMatch(/^text\/html/);
    expect(got.voice.ready).toBe(false);
    expect(Math.abs(got.voice.onset - 0.05)).toBeLessThan(0.001);
    expect(got.voice.fundamental).toBeGreaterThan(0.01);
    // A sawtooth carries its octave at about half the fundamental.
    expect(got.voice.second).toBeGreaterThan(0.25 * got.voice.fundamental);
  });
});

describe('the engine in the web view after the page took up no tick for a while', () => {
  it.each(stallCases)('hands no press or click over twice, and says once what it lost: %s', async (name, lost) => {
    expectStalled(await check('stalledPlaying', name), lost);
  });
});

describe('the engine in the web view, commanded while it plays', () => {
  it.each(commandCases)('$name', async (c) => {
    expectCommand(c, await check('commandWhilePlaying', c.command));
  });

  it('cuts a press that crosses the loop end at the loop end', async () => {
    expectCutAtLoopEnd(await check('pressAcrossLoopEnd'));
  });

  it('after a pause reads the rendered position, ahead of the heard one by the output latency, and goes on from there', async () => {
    expectPauseAtRendered(await check('pauseWithLatency'));
  });

  it('keeps the clicks going while a hand is muted', async () => {
    expectClicksWhileMuted(await check('clicksWhileMuted'));
  });

  it('answers wake with false when the output does not run', async () => {
    expectWake(await check('wakeOutputs'));
  });
});
