// The player in the real program, used as a learner uses it: the demo menu, the transport's
// buttons and keys, the loop, the tempo, the immersive countdown in full screen, the
// settings panel and its languages, and a small window. Pictures of each look are saved
// among the test results.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { formatMessage } from '../../../ui/app/i18n';
import { messageTables } from '../../../ui/locales/testing/message-tables';
import type { Piece } from '../../../ui/model/documents';
import { localizedName } from '../../../ui/model/names';
import { buildPlan } from '../../../ui/model/plan';
import { readPiece } from '../../../ui/model/reader';
import { waitFor } from './harness';
import { type OpenPlayer, type PlayerDriver, type StagePicture, openPlayer } from './player-driver';

const demoIds = ['button-accordion-demo', 'piano-accordion-demo', 'ode-to-joy'] as const;
const demoPiece = (id: string): Piece =>
  readPiece(readFileSync(resolve(import.meta.dirname, `../../../build/ui/demo/${id}.velp`))).doc;
const say = (language: string, key: string, values?: object) => formatMessage(messageTables, language, key, values);

let opened: OpenPlayer | undefined;
let player: PlayerDriver;

beforeAll(async () => {
  opened = await openPlayer();
  ({ player } = opened);
});

afterAll(() => opened?.close());

/** Opens a demo from the top bar's menu and waits for its title. */
async function openDemo(id: string, language = 'en'): Promise<Piece> {
  const piece = demoPiece(id);
  await player.choose('select.demo', id);
  await player.waitText('.topbar h1', localizedName(piece.manifest.meta?.title, language));
  return piece;
}

const playing = () => player.shell<boolean>('shell.playing');
const bar = () => player.shell<number>('shell.view.plan.barBeat(shell.engineOf().position).bar');

/**
 * Starts listening to the engine's output; `loudest()` answers the loudest sample heard since.
 * The analyser's window (0.74 s at 44.1 kHz) is longer than the time between two display
 * frames, so a short click is not missed.
 */
const listen = () =>
  player.shell(`(() => {
    const tap = shell.engineOf().outputTap;
    const analyser = tap.context.createAnalyser();
    analyser.fftSize = 32768;
    tap.connect(analyser);
    const block = new Float32Array(analyser.fftSize);
    const listener = { loudest: 0, analyser, tap };
    listener.measure = () => {
      analyser.getFloatTimeDomainData(block);
      for (const v of block) listener.loudest = Math.max(listener.loudest, Math.abs(v));
    };
    const measure = () => {
      listener.measure();
      listener.frame = requestAnimationFrame(measure);
    };
    measure();
    window.__listener = listener;
    return null;
  })()`);
const loudest = () =>
  player.run<number>(`const listener = window.__listener;
    cancelAnimationFrame(listener.frame);
    // The last stretch since the last display frame counts too.
    listener.measure();
    listener.tap.disconnect(listener.analyser);
    return listener.loudest;`);
/** Clicks a slider and waits until it has the focus, so that the keys after it move it. */
async function clickSlider(selector: string): Promise<void> {
  await player.click(selector);
  await waitFor(`the focus on ${selector}`, async () =>
    (await player.run<boolean>('return document.activeElement === document.querySelector(args[0]);', selector))
      ? true
      : undefined,
  );
}
const frames = (n: number) =>
  player.run(
    `await new Promise((done) => { let left = args[0]; const next = () => (--left > 0 ? requestAnimationFrame(next) : done()); requestAnimationFrame(next); }); return null;`,
    n,
  );

describe('at start', () => {
  it('shows the product name, the prompt to open a piece and no transport, out of full screen', async () => {
    expect(await player.text('.topbar h1')).toBe('Velmora Player');
    expect(await player.text('.empty')).toBe('Open an .velp file or start a demo');
    expect(await player.text('.transport')).toBeNull();
    expect(await player.run('return document.title;')).toBe('Velmora Player');
    expect(player.isFullScreen()).toBe(false);
    player.picture('start-1280x800');
  });
});

describe('the demo menu', () => {
  it.each(demoIds)('opens %s with its title, its instrument and bar 1, beat 1', async (id) => {
    const piece = await openDemo(id);
    expect(await player.text('.subtitle')).toBe(localizedName(piece.instrument.name, 'en'));
    expect(await player.text('.status .pill')).toBe('Bar 1, beat 1');
    expect(await player.text('select.demo')).toContain('Demo');
    expect(await player.run('return document.querySelector("select.demo").value;')).toBe('');
    expect(await player.text('.transport .time:last-child')).toMatch(/^\d+:\d\d$/);
    // The stage's canvas fills the stage, and something is drawn on it.
    const stage = await player.stageChange(null, 'a drawn stage');
    const box = await player.run<{ w: number; h: number }>(
      'const b = document.querySelector(".stage").getBoundingClientRect(); return { w: Math.round(b.width * devicePixelRatio), h: Math.round(b.height * devicePixelRatio) };',
    );
    expect({ w: stage.width, h: stage.height }).toEqual(box);
    expect(stage.drawn).toBeGreaterThan(0.02);
  });

  // The web view tells a menu's change only when the entry differs from the one last chosen,
  // whatever the page set in between.
  it.each([
    [
      'after another piece was opened in between',
      async () => {
        await player.shell('shell.openDemo("piano-accordion-demo").then(() => null)');
        await player.waitText(
          '.topbar h1',
          localizedName(demoPiece('piano-accordion-demo').manifest.meta?.title, 'en'),
        );
      },
    ],
    [
      'from its start, when it is the piece shown',
      async () => {
        await player.keys('Right', 'Right');
        await player.waitText('.status .pill', 'Bar 3, beat 1');
      },
    ],
  ])('opens the demo chosen last again %s', async (_case, between) => {
    await openDemo('ode-to-joy');
    await between();
    await openDemo('ode-to-joy');
    await player.waitText('.status .pill', 'Bar 1, beat 1');
  });

  it('titles the piece in the language chosen, and follows a change of language', async () => {
    const piece = await openDemo('ode-to-joy');
    await player.run(`await velmoraApp.i18n.setLanguage('uk'); return null;`);
    await player.waitText('.topbar h1', localizedName(piece.manifest.meta?.title, 'uk'));
    expect(await player.text('.status .pill')).toBe(say('uk', 'bar', { bar: 1, beat: 1 }));
    await player.run(`await velmoraApp.i18n.setLanguage('en'); return null;`);
    await player.waitText('.topbar h1', 'Ode to Joy');
  });
});

describe('the stage while a demo plays', () => {
  it('sounds, moves the stage and advances the bar pill, and stands still when paused', async () => {
    // Another piece than the next tests', whose opening is seen by its title.
    await openDemo('piano-accordion-demo');
    const still = await player.stageChange(null, 'a drawn stage');
    await listen();
    await player.keys('space');
    await player.waitPlaying();
    const moved = await player.stageChange(still, 'the stage to move');
    await player.stageChange(moved, 'the stage to move on');
    // A crowded machine starves the audio clock too: the bar may take a while.
    await waitFor(
      'bar 2 in the pill',
      async () => (/^Bar [2-9]/.test((await player.text('.status .pill')) ?? '') ? true : undefined),
      40_000,
    );
    expect(await loudest()).toBeGreaterThan(0.01);
    player.picture('playing-1280x800');
    await player.keys('space');
    await waitFor('a pause', async () => ((await playing()) ? undefined : true));
    await frames(3);
    const paused = await player.stage();
    await frames(10);
    expect((await player.stage())?.hash).toBe(paused?.hash);
  });
});

describe('the keys', () => {
  let plan: ReturnType<typeof buildPlan>;

  beforeAll(async () => {
    plan = buildPlan(await openDemo('ode-to-joy'));
  });

  it('steps bars with the arrows and goes to the start with Home', async () => {
    await player.keys('Right', 'Right');
    await player.waitText('.status .pill', 'Bar 3, beat 1');
    // Right at the start of a bar, back goes one bar further.
    await player.keys('Left');
    await player.waitText('.status .pill', 'Bar 2, beat 1');
    await player.keys('Home');
    await player.waitText('.status .pill', 'Bar 1, beat 1');
    expect(await player.text('.transport .time')).toBe('0:00');
  });

  it('plays and pauses with Space, the play button following', async () => {
    await player.keys('space');
    await player.waitPlaying();
    expect(await player.run('return document.querySelector("[data-action=play]").getAttribute("aria-label");')).toBe(
      'Pause',
    );
    await player.keys('space');
    await waitFor('a pause', async () => ((await playing()) ? undefined : true));
    expect(await player.run('return document.querySelector("[data-action=play]").getAttribute("aria-label");')).toBe(
      'Play',
    );
  });

  it('switches the metronome with M and the notes ahead with N, both stored', async () => {
    const stored = () =>
      player.run<{ metronome: boolean; lanes: boolean }>(
        "return JSON.parse(localStorage.getItem('velmora-player.settings'));",
      );
    const before = await stored();
    await player.keys('m', 'n');
    await waitFor('the changes', async () => ((await stored()).lanes !== before.lanes ? true : undefined));
    expect(await stored()).toMatchObject({ metronome: !before.metronome, lanes: !before.lanes });
    expect(
      await player.run('return document.querySelector(".practice .toggle:nth-child(2)").getAttribute("aria-pressed");'),
    ).toBe(String(!before.metronome));
    await player.keys('m', 'n');
    await waitFor('the changes undone', async () => ((await stored()).lanes === before.lanes ? true : undefined));
    expect(await stored()).toMatchObject(before);
  });

  it('opens the loop dialog with L while paused, and Escape closes it', async () => {
    await player.keys('l');
    await player.waitText('.loop-dialog .loop-handle', 'Loop start');
    expect(await player.text('.status .loop')).toBeNull();
    await player.keys('Escape');
    await waitFor('the dialog to close', async () => ((await player.text('.loop-dialog')) === null ? true : undefined));
  });

  it('loops bars 4–7 from L in bar 7 and L in bar 4 while playing, and wraps at bar 8', async () => {
    // At a quarter of the pace a bar lasts long enough for the keys to land in it on a slow machine.
    await clickSlider('.tempo input[type=range]');
    await player.keys('Home');
    await player.waitText('.rate', '25%');
    await player.click('.stage-wrap');
    await player.keys('Home', 'space');
    await player.waitPlaying();
    // From anywhere in a bar, → goes to the next bar's start: Home and six of them reach bar 7.
    // Each step is counted from Home, sent with it, so the time the checks take between steps
    // cannot add a bar.
    const toBar = (n: number) => player.keys('Home', ...Array<string>(n - 1).fill('Right'));
    await toBar(7);
    await waitFor('bar 7', async () => ((await bar()) === 7 ? true : undefined));
    await player.keys('l');
    await player.waitText('.status .loop', 'Loop from bar 7 — choose the end');
    await toBar(4);
    await waitFor('bar 4', async () => ((await bar()) === 4 ? true : undefined));
    await player.keys('l');
    await player.waitText('.status .loop', 'Loop: bars 4–7');
    expect(await player.text('.practice .toggle span')).toBe('4–7');
    expect(await player.shell('shell.engineOf().loop')).toEqual({ start: plan.barTime(4), end: plan.barTime(8) });
    // From bar 7 playing goes on into the loop's start, never into bar 8.
    await toBar(7);
    await waitFor('bar 7', async () => ((await bar()) === 7 ? true : undefined));
    // Each reading is the position with the heard clock time it was worked out from.
    const reading = () =>
      player.run<{ position: number; clock: number; rate: number }>(
        'const engine = window.velmoraShell.engineOf(); return { position: engine.position, clock: engine.heard, rate: engine.rate };',
      );
    let before = await reading();
    const after = await waitFor(
      'the wrap to bar 4',
      async () => {
        const now = await reading();
        // The loop's start itself may be read before the new pass is heard: it is passed over.
        if (now.position > plan.barTime(4) && now.position < plan.barTime(5)) return now;
        if (now.position >= plan.barTime(7)) before = now;
        return undefined;
      },
      4 * (plan.barTime(8) - plan.barTime(7)) * 1000 + 30_000,
    );
    // The pass goes on from the loop's start exactly where it reaches the loop's end: over the
    // wrap the piece time gone by is one loop longer than the position moved. A tick held back
    // on a loaded machine may let the position run past the end before it wraps, but a wrap
    // at another place, or from the tick's time rather than the end's, moves it otherwise.
    const gone = (after.clock - before.clock) * after.rate;
    expect(before.position + gone - after.position).toBeCloseTo(plan.barTime(8) - plan.barTime(4), 6);
    expect(await playing()).toBe(true);
    await player.keys('l', 'space');
    await waitFor('a pause', async () => ((await playing()) ? undefined : true));
    expect(await player.text('.status .loop')).toBeNull();
    await player.click('.rate');
    await player.waitText('.rate', '100%');
  });

  it('sets the tempo to 50% with the slider and back to 100% with the rate button', async () => {
    await clickSlider('.tempo input[type=range]');
    await player.keys('Home', 'Right');
    await player.waitText('.rate', '50%');
    expect(await player.run('return document.querySelector(".rate").className;')).toBe('rate on');
    expect(await player.shell('shell.state.rate')).toBe(0.5);
    await player.click('.rate');
    await player.waitText('.rate', '100%');
  });
});

describe('each choice of the settings panel', () => {
  // The panel covers the stage; the stage's canvas goes on drawing behind it.
  const steady = async () => {
    await frames(3);
    return (await player.stage())!;
  };
  const same = (before: StagePicture) =>
    waitFor('the picture as before', async () => ((await player.stage())?.hash === before.hash ? true : undefined));

  beforeAll(async () => {
    await openDemo('button-accordion-demo');
    await player.click('.topbar .icon-button');
    await waitFor('the panel', async () => ((await player.text('.settings')) !== null ? true : undefined));
  });

  afterAll(async () => {
    await player.click('.settings-head .icon-button');
  });

  it.each([
    ['view', 'player', 'front'],
    ['labels', 'finger', 'note'],
    ['names', 'german', 'letters'],
    ['chords', 'words', 'standard'],
    ['chordNotes', 'single', 'file'],
    ['octaves', 'scientific', 'ordinal'],
  ])('%s %s changes what the stage draws, and %s draws it as before', async (_name, value, back) => {
    const select = `.settings select:has(option[value=${value}])`;
    const before = await steady();
    await player.choose(select, value);
    await player.stageChange(before, `the picture with ${value}`);
    await player.choose(select, back);
    await same(before);
  });

  it.each([
    ['duplicates', '.settings-group:nth-child(1) .check input'],
    ['lanes', '.settings-group:nth-child(2) > label.check:nth-of-type(1) input'],
    ['staff', '.settings-group:nth-child(2) > label.check:nth-of-type(2) input'],
    ['the left hand shown', '.settings .toggles:nth-child(1) label:nth-of-type(1) input'],
    ['the right hand shown', '.settings .toggles:nth-child(2) label:nth-of-type(1) input'],
  ])('%s changes what the stage draws, and back draws it as before', async (_name, box) => {
    const before = await steady();
    await player.click(box);
    await player.stageChange(before, 'another picture');
    await player.click(box);
    await same(before);
  });

  it('silences both hands, and the metronome is heard alone', async () => {
    const hands = [
      '.settings .toggles:nth-child(1) label:nth-of-type(2) input',
      '.settings .toggles:nth-child(2) label:nth-of-type(2) input',
    ];
    for (const box of hands) await player.click(box);
    // The keys are the shortcuts' again once the focus has left the check boxes.
    await player.click('.settings-head h2');
    const stored = () =>
      player.run<{ silent: { R: boolean; L: boolean }; metronome: boolean }>(
        "return JSON.parse(localStorage.getItem('velmora-player.settings'));",
      );
    await waitFor('both hands silent', async () =>
      (await stored()).silent.R && (await stored()).silent.L ? true : undefined,
    );
    await listen();
    await player.keys('space');
    await waitFor('bar 2', async () => ((await bar()) >= 2 ? true : undefined));
    const silent = await loudest();
    await player.keys('m');
    // Beats already handed to the audio clock sound as they were, so the clicks are listened
    // for over the next whole bar, however late in a bar the key arrived.
    await waitFor('the metronome on', async () => ((await stored()).metronome ? true : undefined));
    await listen();
    const from = await bar();
    await waitFor('a whole bar with clicks', async () => ((await bar()) >= from + 2 ? true : undefined));
    const clicks = await loudest();
    await player.keys('m', 'space');
    await waitFor('a pause', async () => ((await playing()) ? undefined : true));
    for (const box of hands) await player.click(box);
    await player.keys('Home');
    expect(silent).toBeLessThan(0.002);
    expect(clicks).toBeGreaterThan(0.01);
  });
});

describe('full screen while playing', () => {
  async function setImmersive(delay: number): Promise<void> {
    await player.click('.topbar .icon-button');
    await waitFor('the panel', async () => ((await player.text('.settings')) !== null ? true : undefined));
    const on = await player.run<boolean>(
      'return document.querySelector(".settings-group:nth-child(3) .check input").checked;',
    );
    if (!on) await player.click('.settings-group:nth-child(3) .check input');
    // The slider takes keys only once the panel has drawn it enabled.
    await waitFor('the delay slider', async () =>
      (await player.run<boolean>(
        'return !document.querySelector(".settings-group:nth-child(3) input[type=range]").disabled;',
      ))
        ? true
        : undefined,
    );
    await clickSlider('.settings-group:nth-child(3) input[type=range]');
    await player.keys('Home', ...Array<string>(delay).fill('Right'));
    await player.waitText('.settings-group:nth-child(3) .field-label', `Delay before playing: ${delay} s`);
    await player.click('.settings-head .icon-button');
    await waitFor('the panel to close', async () => ((await player.text('.settings')) === null ? true : undefined));
  }

  /**
   * Starts recording, in the page, each change of what the screen shows: the countdown's
   * number, the app element's classes and whether the floating pause button is there, with
   * the page's time of each, and the time of each press of Space before the player hears it.
   * Read in the page, so a slow test cannot miss a short state.
   */
  const recordScreen = () =>
    player.run(`
      window.__screens?.observer.disconnect();
      window.removeEventListener('keydown', window.__screens?.heard, true);
      const log = [];
      const presses = [];
      const heard = (event) => event.code === 'Space' && presses.push(performance.now());
      window.addEventListener('keydown', heard, true);
      const seen = () => {
        const now = {
          count: document.querySelector('.countdown')?.textContent ?? null,
          app: document.querySelector('.app').className,
          pause: document.querySelector('.immersed-pause') !== null,
        };
        const last = log.at(-1);
        if (!last || last.count !== now.count || last.app !== now.app || last.pause !== now.pause) log.push({ ...now, at: performance.now() });
      };
      const observer = new MutationObserver(seen);
      observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['class'] });
      window.__screens = { log, observer, presses, heard };
      return null;`);
  const screens = () =>
    player.run<{ count: string | null; app: string; pause: boolean; at: number }[]>('return window.__screens.log;');
  const presses = () => player.run<number[]>('return window.__screens.presses;');
  const counts = async () => (await screens()).filter((screen) => screen.count !== null);

  it('counts 3, 2, 1 a second each in full screen, then plays', async () => {
    await openDemo('button-accordion-demo');
    // A quarter of the pace, so that the piece still plays (and keeps full screen) however long
    // a loaded machine takes over the checks below.
    await player.shell('shell.setTempo(0.25)');
    await setImmersive(3);
    await recordScreen();
    await player.keys('space');
    await waitFor('full screen', () => (player.isFullScreen() ? true : undefined));
    player.picture('immersed-countdown');
    // After the count the engine wakes the output, which a busy machine's sound server may delay.
    await player.waitPlaying(60_000, async () => ({ screens: await screens(), presses: await presses() }));
    expect(await player.run('return getComputedStyle(document.querySelector(".topbar")).display;')).toBe('none');
    player.picture('immersed-playing');
    const shown = await counts();
    expect(shown.map(({ count, app }) => [count, app])).toEqual([
      ['3', 'app immersed'],
      ['2', 'app immersed'],
      ['1', 'app immersed'],
    ]);
    // One press, and the k-th number after the first never comes before k seconds after it, as
    // a timer never fires early (the page's clock is read to the millisecond); a loaded machine
    // may hold any of them back. The exact pace of a second a number is the shell's unit
    // tests', on a fake clock.
    const [pressed, ...more] = await presses();
    expect(more).toEqual([]);
    for (let i = 1; i < shown.length; i++) expect(shown[i]!.at - pressed!).toBeGreaterThanOrEqual(i * 1000 - 1);
    expect(player.isFullScreen()).toBe(true);
    await player.keys('space');
    await waitFor('a normal window', () => (player.isFullScreen() ? undefined : true));
    expect(await playing()).toBe(false);
    await player.shell('shell.setTempo(1)');
  });

  it('cancels the countdown with Space: nothing plays and full screen is left', async () => {
    // The longest count, so the cancel lands inside it even on a slow machine.
    await setImmersive(10);
    await recordScreen();
    await player.keys('space');
    await waitFor('the count at 9', async () =>
      (await counts()).some(({ count }) => count === '9') ? true : undefined,
    );
    expect(player.isFullScreen()).toBe(true);
    await player.keys('space');
    await waitFor('the count to go', async () => ((await player.text('.countdown')) === null ? true : undefined));
    await waitFor('a normal window', () => (player.isFullScreen() ? undefined : true));
    const log = await screens();
    const shown = log.filter(({ count }) => count !== null).map(({ count }) => count);
    // The count went down from 10 and stopped where Space came, however late.
    expect(shown.slice(0, 2)).toEqual(['10', '9']);
    expect(shown).toEqual(['10', '9', '8', '7', '6', '5', '4', '3', '2', '1'].slice(0, shown.length));
    expect(await presses()).toHaveLength(2);
    // The count's timer is gone: nothing starts once the count would have ended.
    await player.run(
      'await new Promise((done) => setTimeout(done, args[0] - performance.now())); return null;',
      log[0]!.at + 11_000,
    );
    expect(await player.text('.countdown')).toBeNull();
    expect(await playing()).toBe(false);
    expect(await player.shell('shell.engineOf().isPlaying')).toBe(false);
  });

  it(
    'plays at once without a delay, and the end of the piece stops and leaves full screen',
    { timeout: 180_000 },
    async () => {
      await setImmersive(0);
      const piece = demoPiece('button-accordion-demo');
      const last = buildPlan(piece);
      const lastBar = last.barBeat(last.duration - 0.001).bar;
      // From the start, so that the steps end in the last bar whatever the earlier tests played.
      await player.keys('Home', ...Array<string>(Math.max(0, lastBar - 1)).fill('Right'));
      await waitFor('the last bar', async () => ((await bar()) === lastBar ? true : undefined));
      await recordScreen();
      await player.keys('space');
      await waitFor('full screen', () => (player.isFullScreen() ? true : undefined));
      await waitFor(
        'the end',
        async () => ((await screens()).some(({ pause }) => pause) && !(await playing()) ? true : undefined),
        // The last bar lasts seconds; only a piece that never ends reaches this.
        120_000,
      );
      await waitFor('a normal window', () => (player.isFullScreen() ? undefined : true));
      // Played in the immersed look with the floating pause button, and back to the normal look.
      const seen = (await screens()).map(({ app, pause }) => [app, pause]);
      expect(seen).toContainEqual(['app immersed', true]);
      expect(seen.at(-1)).toEqual(['app', false]);
      expect(await player.text('.topbar h1')).toBe(localizedName(piece.manifest.meta?.title, 'en'));
      // Played to its end, the piece rests in its last bar, not in one after it.
      await waitFor('the last bar in the pill', async () =>
        (await player.text('.status .pill'))?.startsWith(`Bar ${lastBar},`) ? true : undefined,
      );
    },
  );
});

describe('the settings panel', () => {
  it('relabels everything at once when another language is chosen', async () => {
    await player.click('.topbar .icon-button');
    await player.choose('.settings select:has(option[value=de])', 'de');
    await player.waitText('.settings-head h2', say('de', 'settings'));
    expect(await player.run('return document.documentElement.lang;')).toBe('de');
    expect(await player.texts('.settings-group h3')).toEqual(
      ['groupInstrument', 'groupShow', 'groupFullscreen', 'groupVideo', 'accountTitle'].map((k) => say('de', k)),
    );
    expect(await player.text('.topbar .chip-text')).toBe(say('de', 'open'));
    expect(await player.run('return document.querySelector("[data-action=play]").getAttribute("title");')).toBe(
      say('de', 'play'),
    );
    expect(await player.text('.transport .toggle:last-child')).toBe('1·2·3');
    expect(await player.run('return document.querySelector(".transport .toggle:last-child").title;')).toBe(
      say('de', 'countInHint'),
    );
    await player.choose('.settings select:has(option[value=de])', 'en');
    await player.waitText('.settings-head h2', 'Settings');
    await player.click('.settings-head .icon-button');
  });
});

describe('the credits', () => {
  it.each([
    [1, 'Fluid', 'licence-sound'],
    [2, 'SIL OPEN FONT LICENSE', 'licence-font'],
  ])('show licence %i in the program, and Escape closes it', async (line, wanted, name) => {
    await player.openSettings();
    await player.click(`.settings-credits .credits:nth-child(${line}) .licence-link`);
    await waitFor('the licence text', async () =>
      (await player.text('.licence-text'))?.includes(wanted) ? true : undefined,
    );
    player.picture(name);
    await player.keys('Escape');
    await waitFor('the licence to close', async () => ((await player.text('.licence')) === null ? true : undefined));
    expect(await player.text('.settings')).not.toBeNull();
    await player.click('.settings-head .icon-button');
  });
});

describe('a small window', () => {
  afterAll(async () => {
    await player.resize(1280, 800);
  });

  it('at 720 × 480 shows icon chips, one row of controls and the timeline under them', async () => {
    // The picture shows the piece from its start, as a learner would see it first.
    await player.keys('Home');
    await player.resize(720, 480);
    const boxes = await player.run<Record<string, { left: number; right: number; top: number; bottom: number }>>(`
      const box = (s) => { const b = document.querySelector(s).getBoundingClientRect(); return { left: b.left, right: b.right, top: b.top, bottom: b.bottom }; };
      return { buttons: box('.buttons'), practice: box('.practice'), tempo: box('.tempo'), timeline: box('.timeline'),
               transport: box('.transport'), play: box('[data-action=play]') };`);
    expect(await player.run('return getComputedStyle(document.querySelector(".chip-text")).display;')).toBe('none');
    expect(boxes.buttons!.right).toBeLessThanOrEqual(boxes.practice!.left);
    expect(boxes.practice!.right).toBeLessThanOrEqual(boxes.tempo!.left);
    expect(boxes.tempo!.right).toBeLessThanOrEqual(boxes.transport!.right);
    // The window is too narrow for the timeline beside the controls: it has a line of its own.
    expect(boxes.timeline!.top).toBeGreaterThanOrEqual(boxes.buttons!.bottom);
    expect(boxes.timeline!.right - boxes.timeline!.left).toBeGreaterThan(600);
    expect(boxes.play!.right - boxes.play!.left).toBe(64);
    player.picture('player-720x480');
  });

  it('at 1000 × 500 puts practice, main buttons, tempo and the timeline in one row', async () => {
    await player.resize(1000, 500);
    const left = await player.run<number[]>(
      `return ['.practice', '.buttons', '.tempo', '.timeline'].map((s) => document.querySelector(s).getBoundingClientRect().left);`,
    );
    expect([...left].sort((a, b) => a - b)).toEqual(left);
    const tops = await player.run<number[]>(
      `return ['.practice', '.buttons', '.tempo', '.timeline'].map((s) => { const b = document.querySelector(s).getBoundingClientRect(); return b.top + b.height / 2; });`,
    );
    expect(Math.max(...tops) - Math.min(...tops)).toBeLessThan(2);
  });

  it.each([
    [720, 'none', 'column'],
    [721, 'block', 'grid'],
  ])('at %i × 800 the chip texts show as %s and the controls are a %s', async (width, chipText, controls) => {
    await player.resize(width, 800);
    const shown = await player.run<{ chip: string; controls: string }>(`return {
      chip: getComputedStyle(document.querySelector('.chip-text')).display,
      controls: getComputedStyle(document.querySelector('.controls')).display === 'grid' ? 'grid' : getComputedStyle(document.querySelector('.controls')).flexDirection };`);
    expect(shown).toEqual({ chip: chipText, controls });
  });
});
