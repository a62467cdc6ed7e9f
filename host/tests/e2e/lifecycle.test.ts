// How a run of the program ends, and what it keeps for the next run.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  type Display,
  closeWindow,
  geometryOf,
  launchProgram,
  makeHome,
  programPath,
  registerTestOpener,
  removeHome,
  startDisplay,
  startPlain,
  waitFor,
  waitForWindow,
  x11,
} from './harness';

const pixelScript = join(import.meta.dirname, 'pixel_colour.py');

let display: Display;
let home: string;

beforeAll(async () => {
  display = await startDisplay();
});

afterAll(async () => {
  await display?.stop();
});

beforeEach(() => {
  home = makeHome();
});

afterEach(() => {
  removeHome(home);
});

describe('the run', () => {
  it('ends with exit code 0 when the window is closed', async () => {
    const program = await launchProgram(display, home);
    try {
      const window = await waitForWindow(display, 'Velmora Player');
      expect(await closeWindow(display, window, program.exited)).toBe(0);
    } finally {
      await program.stop();
    }
  });

  it('fails with exit code 101 and says why when it cannot open a window', () => {
    const env = { ...display.env, DISPLAY: '', WAYLAND_DISPLAY: '' };
    const run = spawnSync(programPath, [], { env, encoding: 'utf8', timeout: 20_000 });
    expect(run.status).toBe(101);
    expect(run.stderr).toContain('error while running velmora player: ');
  });

  it('paints the page over the configured background colour', async () => {
    // The left half of the page is green; the rest of the page is transparent: the player is
    // hidden, and its style sheet is taken away before it applies (once a dark colour scheme
    // has been in force, WebKit keeps a canvas colour of its own under a transparent page).
    const program = startPlain(
      display,
      home,
      `new MutationObserver(() => document.querySelectorAll('link[rel=stylesheet]').forEach((sheet) => sheet.remove()))
         .observe(document, { subtree: true, childList: true });
       addEventListener('DOMContentLoaded', () => {
         document.getElementById('root').style.display = 'none';
         document.documentElement.style.background = 'transparent';
         document.body.style.background = 'transparent';
         const half = document.createElement('div');
         half.style.cssText = 'position:fixed;left:0;top:0;width:50vw;height:100vh;background:#00ff00';
         document.body.append(half);
       });`,
    );
    try {
      const { x, y } = geometryOf(display, await waitForWindow(display, 'Velmora Player'));
      const colour = (dx: number) => x11(display, 'python3', [pixelScript, String(x + dx), String(y + 400)]).trim();
      await waitFor('the page', () => (colour(320) === '#00ff00' ? true : undefined));
      expect(colour(960)).toBe('#121110');
    } finally {
      await program.stop();
    }
  });

  it('keeps local storage for the next run', async () => {
    const opened = registerTestOpener(home);
    const value = `kept ${Date.now()}`;
    // The first run stores a record of its own (the player rewrites its settings record at
    // start) and quits at once; the second reports what it finds through the link opener and quits.
    const first = startPlain(
      display,
      home,
      `addEventListener('load', () => {
         localStorage.setItem('velmora-player.test-record', ${JSON.stringify(value)});
         window.velmoraHost.invoke('quit', {});
       });`,
    );
    expect(await first.exited).toBe(0);
    const second = startPlain(
      display,
      home,
      `addEventListener('load', async () => {
         const found = localStorage.getItem('velmora-player.test-record');
         await window.velmoraHost.invoke('plugin:opener|open_url',
           { url: 'https://velmora.kestrune.com/?found=' + encodeURIComponent(String(found)) });
         window.velmoraHost.invoke('quit', {});
       });`,
    );
    expect(await second.exited).toBe(0);
    await waitFor('the report', () => (existsSync(opened) ? true : undefined));
    expect(readFileSync(opened, 'utf8')).toBe(`https://velmora.kestrune.com/?found=${encodeURIComponent(value)}`);
  });

  it('runs on the session bus of the test run, so that nothing starts a bus of its own', async () => {
    // Where the machine has dbus-x11, GLib runs dbus-launch to start a bus for a program that
    // finds none (and leaves it running); one that notes its call stands first on the PATH.
    const bin = join(home, 'bin');
    const called = join(home, 'dbus-launch-called');
    mkdirSync(bin);
    writeFileSync(join(bin, 'dbus-launch'), `#!/bin/sh\necho "$@" > '${called}'\nexit 1\n`);
    chmodSync(join(bin, 'dbus-launch'), 0o755);
    const program = startPlain(
      display,
      home,
      `addEventListener('load', () => window.velmoraHost.invoke('quit', {}));`,
      {
        PATH: `${bin}:${process.env.PATH ?? ''}`,
      },
    );
    expect(await program.exited).toBe(0);
    expect(existsSync(called)).toBe(false);
    expect(program.stderr()).not.toContain('session bus');
  });
});

describe('the window renderer', () => {
  const quitOnLoad = `addEventListener('load', () => requestAnimationFrame(() => window.velmoraHost.invoke('quit', {})));`;
  const line = /^velmora-player: window renderer: (.*)$/gm;

  it.each([
    {
      asked: 'none',
      env: { G_MESSAGES_DEBUG: 'velmora-player', GSK_RENDERER: '' },
      chosen: /^(gl \((hardware|software) GL \(.+\)|cairo \(no GL context\))/,
    },
    {
      asked: 'GSK_RENDERER=cairo',
      env: { G_MESSAGES_DEBUG: 'all', GSK_RENDERER: 'cairo' },
      chosen: /^cairo \(set by GSK_RENDERER\)$/,
    },
    {
      asked: 'GSK_RENDERER=gl',
      env: { G_MESSAGES_DEBUG: 'velmora-player', GSK_RENDERER: 'gl' },
      chosen: /^gl \(set by GSK_RENDERER\)$/,
    },
  ])('is chosen once and said at debug level, asked for $asked', async ({ env, chosen }) => {
    const program = startPlain(display, home, quitOnLoad, env);
    expect(await program.exited).toBe(0);
    const said = [...program.stderr().matchAll(line)].map((found) => found[1]);
    expect(said).toHaveLength(1);
    expect(said[0]).toMatch(chosen);
  });

  it('is not said without debug messages', async () => {
    const program = startPlain(display, home, quitOnLoad, { G_MESSAGES_DEBUG: '' });
    expect(await program.exited).toBe(0);
    expect(program.stderr()).not.toContain('window renderer');
  });
});

describe("the start's marks", () => {
  const quitOnLoad = `addEventListener('load', () => requestAnimationFrame(() => window.velmoraHost.invoke('quit', {})));`;
  const mark = /^velmora-player: start: (.+) at (-?[0-9.]+) ms$/gm;

  it('say each step of the start in order, with rising times, at debug level only', async () => {
    const program = startPlain(display, home, quitOnLoad, { G_MESSAGES_DEBUG: 'velmora-player' });
    expect(await program.exited).toBe(0);
    const marks = [...program.stderr().matchAll(mark)].map((found) => ({ step: found[1]!, at: Number(found[2]) }));
    const frame = (step: string) => step.startsWith('window frame drawn');
    const steps = marks.map((m) => m.step).filter((step) => !step.startsWith('serving ') && !frame(step));
    expect(steps).toEqual([
      'context built',
      'GTK started',
      'window renderer chosen',
      'plugins set up',
      'web context made',
      'web view made',
      'page asked for',
      'window shown',
      'page load started',
      'page committed',
      'page loaded',
    ]);
    expect(marks.map((m) => m.step)).toContain('serving /index.html');
    // The window's frames are marked, with their drawing time, up to the first one after the page has loaded.
    const frames = marks.filter((m) => frame(m.step));
    expect(frames.length).toBeGreaterThan(0);
    for (const { step } of frames) expect(step).toMatch(/^window frame drawn in \d+\.\d ms$/);
    const loaded = marks.findIndex((m) => m.step === 'page loaded');
    expect(marks.slice(loaded + 1).filter((m) => frame(m.step)).length).toBeLessThanOrEqual(1);
    const times = marks.map((m) => m.at);
    expect(times).toEqual([...times].sort((a, b) => a - b));

    const quiet = startPlain(display, home, quitOnLoad, { G_MESSAGES_DEBUG: '' });
    expect(await quiet.exited).toBe(0);
    expect(quiet.stderr()).not.toContain(': start: ');
  });
});
