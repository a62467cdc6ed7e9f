// Recording what the player shows and sounds, in the real program as a learner does it: the
// Video group of the settings panel, a demo played with recording on, the native save
// dialog when playing stops, and the saved file as GStreamer's own tools read it.
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { type Program, type Workspace, answerSaveDialog, waitFor } from './harness';
import { decodeBrightness, decodeSound, discover, rms } from './media';
import { type PlayerDriver, openPlayer } from './player-driver';

let workspace: Workspace | undefined;
let program: Program | undefined;
let player: PlayerDriver;

beforeAll(async () => {
  ({ workspace, program, player } = await openPlayer());
}, 60_000);

afterAll(async () => {
  await program?.stop();
  await workspace?.close();
});

describe('recording while playing', () => {
  it('records the stage and the sound of a demo and saves it through the save dialog when playing stops', { timeout: 150_000 }, async () => {
    await player.click('.topbar .icon-button');
    // The Video group appears once the formats are found.
    await player.waitText('.settings-group:nth-child(4) h3', 'Video');
    await player.click('.settings-group:nth-child(4) .check input');
    await waitFor('recording on', async () => ((await player.shell<boolean>('shell.canRecord')) ? true : undefined));
    await player.click('.settings-head .icon-button');
    await player.choose('select.demo', 'piano-accordion-demo');
    await player.waitText('.topbar h1', 'Piano Accordion Waltz');

    // The badge shows exactly while a recording runs: the page notes when it comes and goes.
    await player.run(`
      window.__badge = [];
      new MutationObserver(() => {
        const shown = document.querySelector('.rec') !== null;
        if (shown !== (window.__badge.length % 2 === 1)) window.__badge.push(performance.now());
      }).observe(document.body, { subtree: true, childList: true });
      return null;`);
    await player.keys('space');
    await player.waitText('.rec', '● Recording');
    player.picture('recording-1280x800');
    await waitFor('bar 3', async () => (/^Bar ([3-9]|\d\d)/.test((await player.text('.status .pill')) ?? '') ? true : undefined), 40_000);
    // The toast that follows the save is the page's answer to the dialog.
    await player.run(`
      window.__saved = new Promise((done) => {
        const seen = () => {
          const toast = document.querySelector('.toast:not(.error)')?.textContent;
          if (toast) done(toast);
          else setTimeout(seen, 50);
        };
        seen();
      });
      return null;`);
    await player.keys('space');
    const path = join(workspace!.home, 'waltz.mp4');
    expect(await answerSaveDialog(workspace!.display, program!, { accept: true, name: path })).toBe(`Video saved: ${path}`);
    const [shown = 0, gone = 0] = await player.run<number[]>('return window.__badge;');
    const played = (gone - shown) / 1000;
    expect(played).toBeGreaterThan(1);

    expect(existsSync(path)).toBe(true);
    // The file was written as the piece played, and moved from the host's cache folder.
    expect(readdirSync(join(workspace!.home, 'cache', 'com.kestrune.player', 'recordings'))).toEqual([]);
    const info = discover(path);
    expect(info.container).toBe('Quicktime');
    expect(info.video).toEqual({ codec: 'H.264', width: 1920, height: 1080 });
    expect(info.audio).toEqual({ codec: 'MPEG-4 AAC', rate: 48_000, channels: 2 });
    expect(info.duration).toBeGreaterThan(0.7 * played);
    expect(info.duration).toBeLessThan(1.3 * played + 0.5);
    expect(rms(decodeSound(path))).toBeGreaterThan(0.01);
    // The stage is in every picture (the recording's clear colour alone is 11 bright), and it moves.
    const brightness = decodeBrightness(path);
    expect(Math.min(...brightness)).toBeGreaterThan(15);
    expect(Math.max(...brightness) - Math.min(...brightness)).toBeGreaterThan(0.2);
  });
});
