// The player at its edges, in the real program: the last bar of a piece reached by the keys,
// a loop made at the very end or typed in, a tooltip that follows the button it belongs to
// while the pointer rests, the transport of a low window in one row, the recordings' licence
// as formatted text whose links go to the desktop's opener, the close buttons of panels
// scrolled to their end, and names made to stall a layout.
import { existsSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { Piece } from '../../../ui/model/documents';
import { buildPlan } from '../../../ui/model/plan';
import { readPiece } from '../../../ui/model/reader';
import { pieceArchive } from '../../../ui/model/testing/archive';
import { samplePiece } from '../../../ui/model/testing/pieces';
import type { Hand, Instrument } from '../../../ui/model/types';
import { registerTestOpener, waitFor, x11 } from './harness';
import { type OpenPlayer, type PlayerDriver, openPlayer, picture } from './player-driver';

const ode = buildPlan(
  readPiece(readFileSync(resolve(import.meta.dirname, '../../../build/ui/demo/ode-to-joy.velp'))).doc,
);

let opened: OpenPlayer | undefined;
let player: PlayerDriver;
let openedFile: string;

beforeAll(async () => {
  opened = await openPlayer({ prepare: ({ home }) => (openedFile = registerTestOpener(home, ['http', 'https'])) });
  ({ player } = opened);
  await player.choose('select.demo', 'ode-to-joy');
  await player.waitText('.topbar h1', 'Ode to Joy');
});

afterAll(() => opened?.close());

const position = () => player.shell<number>('shell.engineOf().position');

describe('the end of a piece', () => {
  it('steps with → through every bar to the last, 16, and then to the end', async () => {
    await player.keys('Home');
    await player.waitText('.status .pill', 'Bar 1, beat 1');
    for (let bar = 2; bar <= 16; bar++) {
      await player.keys('Right');
      await player.waitText('.status .pill', `Bar ${bar}, beat 1`);
    }
    expect(await position()).toBeCloseTo(ode.barTime(16), 9);
    player.picture('edges-last-bar');
    await player.keys('Right');
    await waitFor('the end', async () => ((await position()) === ode.duration ? true : undefined));
    await player.waitText('.status .pill', 'Bar 16, beat 4');
  });

  it("makes the loop of bar 16 with L three times at the end, the slider's least bar no more than its most", async () => {
    expect(await position()).toBe(ode.duration);
    await player.keys('l');
    await player.waitText('.loop-dialog .loop-handle', 'Loop start');
    expect(await player.run('return document.querySelector(".loop-bar").value;')).toBe('16');
    await player.keys('l');
    await player.waitText('.loop-dialog .loop-handle', 'Loop end');
    const slider = await player.run<{ min: string; max: string; value: string }>(
      'const s = document.querySelector(".loop-pick input[type=range]"); return { min: s.min, max: s.max, value: s.value };',
    );
    expect(slider).toEqual({ min: '16', max: '16', value: '16' });
    player.picture('edges-loop-end-dialog');
    await player.keys('l');
    await player.waitText('.status .loop', 'Loop: bars 16–16');
    expect(await player.shell('shell.engineOf().loop')).toEqual({ start: ode.barTime(16), end: ode.duration });
    player.picture('edges-loop-last-bar');
    await player.keys('l');
    await waitFor('the loop removed', async () => ((await player.text('.status .loop')) === null ? true : undefined));
  });

  it('takes the last bar, 16, typed into the loop dialog from bar 1, and not 17', async () => {
    await player.keys('Home');
    await player.waitText('.status .pill', 'Bar 1, beat 1');
    await player.keys('l');
    await player.waitText('.loop-dialog .loop-handle', 'Loop start');
    /** Types over the field; answers its text and the slider's bar once the text is in. */
    const typed = async (text: string) => {
      await player.keys('ctrl+a', ...text);
      return waitFor(`${text} in the field`, async () => {
        const shown = await player.run<{ text: string; bar: string }>(
          'return { text: document.querySelector(".loop-bar").value, bar: document.querySelector(".loop-pick input[type=range]").value };',
        );
        return shown.text === text ? shown : undefined;
      });
    };
    await player.click('.loop-bar');
    expect(await typed('17')).toEqual({ text: '17', bar: '1' });
    await typed('16');
    await player.waitText('.status .pill', 'Bar 16, beat 1');
    await player.keys('Return');
    await player.waitText('.loop-dialog .loop-handle', 'Loop end');
    expect(await typed('17')).toEqual({ text: '17', bar: '16' });
    await player.keys('Return');
    await player.waitText('.status .loop', 'Loop: bars 16–16');
    expect(await player.shell('shell.engineOf().loop')).toEqual({ start: ode.barTime(16), end: ode.duration });
    await player.keys('l');
    await waitFor('the loop removed', async () => ((await player.text('.status .loop')) === null ? true : undefined));
  });
});

describe("the play button's tooltip", () => {
  /** The window of the desktop's tooltip while one is shown, as "id width height". */
  const tooltip = (): string | undefined => {
    const tree = x11(player.display, 'xwininfo', ['-root', '-children']);
    for (const match of tree.matchAll(/^\s*(0x[0-9a-f]+) "Velmora Player": .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/gm)) {
      const [, id, , h, x] = match;
      if (Number(h) > 80 || Number(x) < 0) continue;
      if (x11(player.display, 'xwininfo', ['-id', id!]).includes('IsViewable')) return id;
    }
    return undefined;
  };
  /** The tooltip as the screen shows it. */
  const tip = (name: string): Buffer => readFileSync(picture(player.display, tooltip()!, name));
  /**
   * The tooltip's picture once two of them a quarter second apart agree: a tooltip window just
   * mapped may show what lay under it until it is first drawn.
   */
  const drawnTip = async (name: string): Promise<Buffer | undefined> => {
    if (tooltip() === undefined) return undefined;
    const first = tip(name);
    await new Promise((done) => setTimeout(done, 250));
    return tooltip() !== undefined && tip(name).equals(first) ? first : undefined;
  };

  it('names what a click does now while the pointer rests on it, also when the piece ends by itself', async () => {
    // From the start at a quarter of the pace, so that the piece plays on until the pause
    // tooltip has shown, however long that takes; the end is brought near only then. The
    // transport shows the new pace before the pointer is placed.
    await player.shell(`(shell.setTempo(0.25), shell.seekTo(0))`);
    await player.waitText('.rate', '25%');
    await player.run(
      'await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return null;',
    );
    const centre = await player.run<{ x: number; y: number }>(
      'const b = document.querySelector("[data-action=play]").getBoundingClientRect(); return { x: b.x + b.width / 2, y: b.y + b.height / 2 };',
    );
    await player.pointAt(centre);
    const play = await waitFor('a tooltip', () => drawnTip('edges-tooltip-play'));
    await player.keys('space');
    await player.waitPlaying();
    await waitFor('the pause tooltip', async () => {
      const pause = await drawnTip('edges-tooltip-pause');
      return pause !== undefined && !pause.equals(play) ? true : undefined;
    });
    expect(await player.shell<boolean>('shell.playing')).toBe(true);
    // The piece ends by itself, a moment after the last bar's end; the pointer has not moved.
    await player.shell(`shell.seekTo(shell.view.plan.duration - 0.5)`);
    await waitFor('the end', async () => ((await player.shell<boolean>('shell.playing')) ? undefined : true));
    await waitFor('the play tooltip again', () =>
      tooltip() !== undefined && tip('edges-tooltip-after-end').equals(play) ? true : undefined,
    );
    picture(
      player.display,
      /Window id: (0x[0-9a-f]+)/.exec(x11(player.display, 'xwininfo', ['-root']))![1]!,
      'edges-tooltip-screen',
    );
    await player.shell('shell.setTempo(1)');
  }, 180_000);
});

describe('a low window', () => {
  afterAll(async () => {
    await player.resize(1280, 800);
  });

  it.each([721, 800, 934])(
    'at %i × 480 puts practice, main buttons, tempo and the timeline in one row',
    async (width) => {
      await player.resize(width, 480);
      const boxes = await player.run<{ left: number; right: number; middle: number }[]>(
        `return ['.practice', '.buttons', '.tempo', '.timeline'].map((s) => { const b = document.querySelector(s).getBoundingClientRect(); return { left: b.left, right: b.right, middle: b.top + b.height / 2 }; });`,
      );
      const middles = boxes.map((b) => b.middle);
      expect(Math.max(...middles) - Math.min(...middles)).toBeLessThan(2);
      for (let i = 1; i < boxes.length; i++) expect(boxes[i]!.left).toBeGreaterThanOrEqual(boxes[i - 1]!.right);
      expect(boxes.at(-1)!.right).toBeLessThanOrEqual(width);
      expect(
        await player.run<number>('return document.querySelector(".seek").getBoundingClientRect().width;'),
      ).toBeGreaterThan(50);
      if (width === 800) player.picture('edges-800x480');
    },
  );

  it('at 720 × 480 puts the timeline on a line of its own', async () => {
    await player.resize(720, 480);
    const [controls, timeline] = await player.run<{ top: number; bottom: number }[]>(
      `return ['.controls', '.timeline'].map((s) => { const b = document.querySelector(s).getBoundingClientRect(); return { top: b.top, bottom: b.bottom }; });`,
    );
    expect(timeline!.top).toBeGreaterThanOrEqual(controls!.bottom);
  });
});

describe("the recordings' licence", () => {
  it('shows headings, a quote with its list and links as formatted text, and a link opens on the desktop', async () => {
    await player.openSettings();
    await player.click('.settings-credits .credits:nth-child(1) .licence-link');
    await waitFor('the licence', async () =>
      (await player.text('.licence-text h2')) === 'Accordion sounds' ? true : undefined,
    );
    expect(await player.texts('.licence-text h3')).toEqual(['Credits', 'Licence']);
    expect(await player.run<number>('return document.querySelectorAll(".licence-text blockquote li").length;')).toBe(
      13,
    );
    expect(await player.text('.licence-text')).not.toMatch(/(^|\n)\s*(#|>|- )/);
    expect(await player.run('return getComputedStyle(document.querySelector(".licence-text h2")).fontSize;')).toBe(
      '20px',
    );
    player.picture('edges-licence-sound');
    await player.click('.licence-text a[href="http://www.ethanwiner.com"]');
    await waitFor('the opener', () =>
      existsSync(openedFile) && readFileSync(openedFile, 'utf8') === 'http://www.ethanwiner.com' ? true : undefined,
    );
    expect(await player.text('.licence-text h2')).toBe('Accordion sounds');
    await player.keys('Escape');
    await waitFor('the licence to close', async () => ((await player.text('.licence')) === null ? true : undefined));
    await player.click('.settings-head .icon-button');
  });
});

describe('the close buttons of a window of the least size, 720 × 480, scrolled to the bottom', () => {
  beforeAll(() => player.resize(720, 480));
  afterAll(() => player.resize(1280, 800));

  const storedSettings = () => player.run<string>('return localStorage.getItem("velmora-player.settings");');
  /** The middle of the element's box, in the page. */
  const centreOf = (selector: string) =>
    player.run<{ x: number; y: number }>(
      'const b = document.querySelector(args[0]).getBoundingClientRect(); return { x: b.x + b.width / 2, y: b.y + b.height / 2 };',
      selector,
    );
  /**
   * Turns the wheel over the panel's left margin, where no control is, until the element at
   * its end moves no more.
   */
  const wheelToBottom = async (end: string) => {
    const settled = () =>
      waitFor('the scrolling to settle', () =>
        player
          .run<number | null>(
            `const top = () => document.querySelector(args[0]).getBoundingClientRect().top;
             const before = top();
             await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done))));
             return top() === before ? before : null;`,
            end,
          )
          .then((top) => top ?? undefined),
      );
    let top = await settled();
    for (;;) {
      await player.pointAt({ x: 6, y: 240 }, 'click', '--repeat', '10', '5');
      const moved = await settled();
      if (moved === top) break;
      top = moved;
    }
    expect(
      await player.run<number>('return document.querySelector(args[0]).getBoundingClientRect().bottom;', end),
    ).toBeLessThanOrEqual(480);
  };
  /** What a click at the point would reach: a button's name, else the start of a text. */
  const reached = ({ x, y }: { x: number; y: number }) =>
    player.run<string | null>(
      `const e = document.elementFromPoint(args[0], args[1]);
       return e?.closest('button')?.getAttribute('aria-label') ?? e?.textContent?.slice(0, 40) ?? null;`,
      x,
      y,
    );

  /**
   * Scrolls the panel to its end and clicks where its ✕ stood before: the ✕ is still there,
   * the panel closes and no setting changes.
   */
  const closeAtBottom = async (panel: string, close: string, end: string, shot: string) => {
    const place = await centreOf(close);
    const settings = await storedSettings();
    await wheelToBottom(end);
    player.picture(shot);
    expect(await reached(place)).toBe('Close');
    await player.pointAt(place, 'click', '1');
    await waitFor(`${panel} to close`, async () => ((await player.text(panel)) === null ? true : undefined));
    expect(await storedSettings()).toBe(settings);
  };

  it('closes the settings with the ✕ at its place, and changes no setting', async () => {
    await player.openSettings();
    await closeAtBottom(
      '.settings',
      '.settings-head .icon-button',
      '.settings-credits',
      'edges-settings-bottom-720x480',
    );
  });

  it("closes the recordings' licence with the ✕ at its place, back to the settings", async () => {
    await player.openSettings();
    await player.click('.settings-credits .credits:nth-child(1) .licence-link');
    await player.waitText('.licence-text h2', 'Accordion sounds');
    await closeAtBottom('.licence', '.licence-close', '.licence-text', 'edges-licence-bottom-720x480');
    expect(await player.text('.settings-head h2')).toBe('Settings');
    await player.click('.settings-head .icon-button');
    await waitFor('the settings to close', async () => ((await player.text('.settings')) === null ? true : undefined));
  });
});

/** The sample piece in two versions, `title` its title and `name` every instrument, register and mode name. */
function namedPiece(title: string, name: string): Piece {
  const piece = samplePiece();
  const named = { en: name };
  const hand = (h: Hand): Hand => ({ ...h, modes: h.modes.map((mode) => ({ ...mode, name: named })) });
  const { rightHand, leftHand, registers } = piece.instrument;
  const instrument: Instrument = {
    ...piece.instrument,
    name: named,
    // Moved a little, so that it is not taken for the built-in and shown with the built-in's names.
    rightHand: { ...hand(rightHand), buttons: rightHand.buttons.map((button) => ({ ...button, x: button.x + 0.01 })) },
    leftHand: hand(leftHand),
    registers: registers && {
      right: registers.right.map((register) => ({ ...register, name: named })),
      left: registers.left.map((register) => ({ ...register, name: named })),
    },
  };
  return {
    manifest: { ...piece.manifest, meta: { title: { en: title } } },
    instrument,
    score: piece.score,
    variants: [{ instrument, score: piece.score }],
  };
}

/** What the interface shows of a text longer than 160 units. */
const cut = (text: string) => `${text.slice(0, 159)}…`;

describe('hostile names', () => {
  const override = `\u202E${'a\u0301'.repeat(10_000)}`;
  it.each([
    // The accented letters' cut name fits a pill; 159 capitals do not.
    ['a right-to-left override and 10,000 letters with accents', override, override, 'edges-title-override', false],
    ['twenty million letters', 'T'.repeat(20_000_000), 'N'.repeat(200_000), 'edges-title-long', true],
  ])(
    'of %s show cut, the page answering, and the piece keeps them whole',
    async (_case, title, name, shot, pillsCut) => {
      const bytes = pieceArchive(namedPiece(title, name));
      await player.run(
        'window.velmoraShell.openPiece(Uint8Array.from(atob(args[0]), (c) => c.charCodeAt(0))); return null;',
        Buffer.from(bytes).toString('base64'),
      );
      // No bound on the time: the page must answer at all.
      await waitFor(
        'the page to answer',
        async () => ((await player.run<number>('return 1;')) === 1 ? true : undefined),
        120_000,
      );
      expect(await player.text('.topbar h1')).toBe(cut(title));
      expect(await player.text('.subtitle')).toBe(cut(name));
      expect(await player.texts('.pill.register > span')).toEqual([cut(name), cut(name)]);
      // The mode's name sits inside a sentence of ours, set apart so that it cannot turn it round.
      expect(await player.text('.pill.accent')).toBe(`Mode: \u2068${cut(name)}\u2069`);
      expect(await player.shell<number>('shell.state.piece.manifest.meta.title.en.length')).toBe(title.length);
      expect(await player.shell<number>('shell.state.piece.instrument.name.en.length')).toBe(name.length);
      const box = await player.run<{ right: number; height: number }>(
        'const b = document.querySelector(".topbar h1").getBoundingClientRect(); return { right: b.right, height: b.height };',
      );
      expect(box.right).toBeLessThanOrEqual(1280);
      expect(box.height).toBeLessThan(30);
      // The register and mode pills keep within the window, cut, and widen nothing around them.
      const pills = await player.run<{
        width: number;
        page: number;
        chipsCut: boolean;
        pills: [number, number, boolean][];
      }>(
        `const chips = document.querySelector(".topbar .chips");
        return {
          width: window.innerWidth,
          page: document.documentElement.scrollWidth,
          chipsCut: chips.scrollWidth > chips.clientWidth,
          pills: [...document.querySelectorAll(".pill.register, .pill.accent")].map((pill) => {
            const b = pill.getBoundingClientRect();
            const text = pill.querySelector(":scope > span");
            return [b.left, b.right, text.scrollWidth > text.clientWidth];
          }),
        };`,
      );
      expect(pills.pills).toHaveLength(3);
      expect(pills.page).toBeLessThanOrEqual(pills.width);
      // The title gives way to the top bar's chips, not the other way round.
      expect(pills.chipsCut).toBe(false);
      for (const [left, right, cutToFit] of pills.pills) {
        expect(left).toBeGreaterThanOrEqual(0);
        expect(right).toBeLessThanOrEqual(pills.width);
        expect(cutToFit).toBe(pillsCut);
      }
      player.picture(shot);
      await player.click('.topbar .icon-button');
      await player.waitText('.settings-head h2', 'Settings');
      expect(
        await player.run<string[]>(
          'return [...document.querySelector(".settings-grid select").options].map((o) => o.textContent);',
        ),
      ).toEqual([cut(name), cut(name)]);
      player.picture(`${shot}-settings`);
      await player.click('.settings-head .icon-button');
    },
    180_000,
  );
});
