// Recording what the player shows and sounds, in the real program as a learner does it: the
// Video group of the settings panel, a demo played with recording on, the native save
// dialog when playing stops, and the saved file as GStreamer's own tools read it.
import { spawnSync } from 'node:child_process';
import {
  existsSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  statfsSync,
  truncateSync,
  writeFileSync,
} from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { type Json, type Program, type Workspace, answerSaveDialog, waitFor } from './harness';
import { type MediaInfo, decodeBrightness, decodeSound, decodedPictures, discover, rms } from './media';
import { copyWholeFragments, mp4Boxes } from './mp4-boxes';
import { type PlayerDriver, openPlayer, recordingFiles, recordingsFolder } from './player-driver';
import { videoPackets } from './video-packets';
import { copyWholeClusters, webmElements } from './webm-elements';

let workspace: Workspace | undefined;
let program: Program | undefined;
let player: PlayerDriver;

/** Turns recording on in the settings panel and opens the waltz demo. */
async function recordTheWaltz(player: PlayerDriver): Promise<void> {
  await player.click('.topbar .icon-button');
  // The Video group appears once the formats are found.
  await player.waitText('.settings-group:nth-child(4) h3', 'Video');
  await player.click('.settings-group:nth-child(4) .check input');
  await waitFor('recording on', async () => ((await player.shell<boolean>('shell.canRecord')) ? true : undefined));
  await player.click('.settings-head .icon-button');
  await player.choose('select.demo', 'piano-accordion-demo');
  await player.waitText('.topbar h1', 'Piano Accordion Waltz');
}

const DISK_FULL = 'The disk is full: recording stopped, and what was recorded is kept';

/**
 * How much later than the recording's stop the badge may go (s). It goes in the render that
 * ends the same task, once the stop's last frame is handed to the encoder and the player is
 * drawn anew: 1–11 ms on a quiet machine, up to 58 ms at a load of 37 on 8 cores, where the
 * scheduler stretches that script by its time slices. The badge shows likewise after the
 * recording starts, which only shortens the time played.
 */
const BADGE_LAG = 0.1;

/**
 * Notes, in `window.__saved`, the next toast that is neither the one shown now nor
 * `passedOver`: the page's answer to the save dialog, saved or not.
 */
async function awaitSaveToast(player: PlayerDriver, passedOver: string | null = null): Promise<void> {
  await player.run(
    `
    const shown = document.querySelector('.toast')?.textContent ?? null;
    window.__saved = new Promise((done) => {
      const seen = () => {
        const toast = document.querySelector('.toast')?.textContent ?? null;
        if (toast !== null && toast !== shown && toast !== args[0]) done(toast);
        else setTimeout(seen, 50);
      };
      seen();
    });
    return null;`,
    passedOver,
  );
}

/** A page script, run before the interface starts, that names the containers a test build may use. */
function containersScript(workspace: Workspace): string {
  return join(workspace.home, 'containers.js');
}

beforeAll(async () => {
  ({ workspace, program, player } = await openPlayer());
});

afterAll(async () => {
  await program?.stop();
  await workspace?.close();
});

describe('recording while playing', () => {
  it(
    'records the stage and the sound of a demo and saves it through the save dialog when playing stops',
    { timeout: 150_000 },
    async () => {
      await recordTheWaltz(player);

      // The badge shows exactly while a recording runs: the page notes when it comes and goes.
      await player.run(`
      window.__badge = [];
      new MutationObserver(() => {
        const shown = document.querySelector('.rec') !== null;
        if (shown !== (window.__badge.length % 2 === 1)) window.__badge.push(performance.now());
      }).observe(document.body, { subtree: true, childList: true });
      return null;`);
      // Play then makes a fresh engine, as it does when the output wakes late on a busy machine:
      // the recording must hear its first notes on that one too.
      await player.run(`navigator.mediaDevices.dispatchEvent(new Event('devicechange')); return null;`);
      await player.keys('space');
      await player.waitText('.rec', '● Recording');
      player.picture('recording-1280x800');
      await waitFor(
        'bar 3',
        async () => (/^Bar ([3-9]|\d\d)/.test((await player.text('.status .pill')) ?? '') ? true : undefined),
        40_000,
      );
      await awaitSaveToast(player);
      // The page is held up just before the stop, as a busy machine's is: it composes no video
      // frame meanwhile, and the stop comes before it has caught up.
      await player.run(
        `setTimeout(() => { for (const until = performance.now() + 1000; performance.now() < until; ); }); return null;`,
      );
      await player.keys('space');
      const path = join(workspace!.home, 'waltz.mp4');
      expect(await answerSaveDialog(workspace!.display, program!, { accept: true, name: path })).toBe(
        `Video saved: ${path}`,
      );
      const [shown = 0, gone = 0] = await player.run<number[]>('return window.__badge;');
      const played = (gone - shown) / 1000;
      expect(played).toBeGreaterThan(1);

      expect(existsSync(path)).toBe(true);
      // The file was written as the piece played, and moved from the host's cache folder.
      expect(readdirSync(recordingsFolder(workspace!))).toEqual([]);
      const info = discover(path);
      expect(info.container).toBe('Quicktime');
      expect(info.video).toEqual({ codec: 'H.264', width: 1920, height: 1080 });
      expect(info.audio).toEqual({ codec: 'MPEG-4 AAC', rate: 48_000, channels: 2 });
      // Picture and sound last to the stop, as the muxer's own reader finds them (the length
      // GStreamer states for a file in fragments is where its last fragment starts): the
      // picture to the stop's step of the frame grid, however many frames before it were missed.
      const { video, audio } = await videoPackets(path);
      expect(video.end).toBeGreaterThanOrEqual(played - 1 / 30 - BADGE_LAG);
      expect(video.end).toBeLessThan(1.3 * played + 0.5);
      expect(audio.end).toBeGreaterThanOrEqual(played - BADGE_LAG);
      const sound = decodeSound(path);
      expect(rms(sound)).toBeGreaterThan(0.01);
      // The waltz sounds from its first beat, and so does the file: the recording's sound was
      // readied before playing started, not left waiting behind the recording's first frames.
      expect(rms(sound.subarray(0, 12_000))).toBeGreaterThan(0.01);
      // The stage is in every picture (the recording's clear colour alone is 11 bright), and it moves.
      const brightness = decodeBrightness(path);
      expect(Math.min(...brightness)).toBeGreaterThan(15);
      expect(Math.max(...brightness) - Math.min(...brightness)).toBeGreaterThan(0.2);
    },
  );
});

/** How a saved file of one container is checked, and the room of the disk it fills. */
interface DiskFullRow {
  readonly container: 'mp4' | 'webm';
  /** Room for some seconds of recording, so that the check, not the recording, fills the disk. */
  readonly room: number;
  readonly discovered: Pick<MediaInfo, 'container' | 'video' | 'audio'>;
  /** Copies what a file still being written holds in whole fragments (clusters); says how many. */
  readonly copyWhole: (path: string, to: string) => number;
  /** Throws unless the saved file is whole: every part of it ends within it, the last a whole one. */
  readonly expectWhole: (path: string) => void;
}

const diskFullRows: readonly DiskFullRow[] = [
  {
    container: 'mp4',
    room: 16 * 1024 * 1024,
    discovered: {
      container: 'Quicktime',
      video: { codec: 'H.264', width: 1920, height: 1080 },
      audio: { codec: 'MPEG-4 AAC', rate: 48_000, channels: 2 },
    },
    copyWhole: copyWholeFragments,
    expectWhole: (path) => {
      // The write that found the disk full stopped inside a fragment: the file ends on the last
      // whole one, every part of it whole.
      const boxes = mp4Boxes(path);
      expect(boxes.slice(0, 2)).toEqual(['ftyp', 'moov']);
      expect(boxes.at(-1)).toBe('mdat');
      boxes.forEach((box, i) => box === 'moof' && expect(boxes[i + 1]).toBe('mdat'));
    },
  },
  {
    container: 'webm',
    // VP8 fed from pixels asks more room per second than H.264.
    room: 64 * 1024 * 1024,
    discovered: {
      container: 'WebM',
      video: { codec: 'VP8', width: 1920, height: 1080 },
      audio: { codec: 'Opus', rate: 48_000, channels: 2 },
    },
    copyWhole: copyWholeClusters,
    expectWhole: (path) => {
      // The file ends on the last whole cluster, and the Segment states the size it kept.
      const elements = webmElements(path);
      expect(elements).toEqual(expect.arrayContaining(['Info', 'Tracks', 'Cluster']));
      expect(elements.at(-1)).toBe('Cluster');
    },
  },
];

describe.each(diskFullRows)('recording $container onto a disk that fills up', (row) => {
  // The host's cache folder for recordings is a small file system that the check fills up
  // once the recording holds two whole fragments, however fast the machine records.
  let small: Workspace | undefined;
  let running: { program: Program; player: PlayerDriver } | undefined;
  let mounted: string | undefined;

  beforeAll(async () => {
    const opened = await openPlayer({
      prepare: (workspace) => {
        const folder = recordingsFolder(workspace);
        mkdirSync(folder, { recursive: true });
        const mount = spawnSync('mount', ['-t', 'tmpfs', '-o', `size=${row.room},mode=0700`, 'tmpfs', folder], {
          encoding: 'utf8',
        });
        if (mount.status !== 0)
          throw new Error(`mounting a small file system needs the right to mount: ${mount.stderr}`);
        mounted = folder;
        // A test build keeps to the containers a page script names before the interface starts.
        writeFileSync(containersScript(workspace), `window.velmoraTestVideoContainers = ['${row.container}'];`);
      },
      env: (workspace) => ({ VELMORA_TEST_PAGE_SCRIPT: containersScript(workspace) }),
    });
    small = opened.workspace;
    running = { program: opened.program, player: opened.player };
  });

  afterAll(async () => {
    await running?.program.stop();
    if (mounted) spawnSync('umount', ['-l', mounted]);
    await small?.close();
  });

  it(
    'ends the recording with a toast that says why and saves what was written, cut back to whole fragments, as a file that plays to its end',
    { timeout: 180_000 },
    async () => {
      const { player, program } = running!;
      await recordTheWaltz(player);
      // Bars 1–4 in a loop: the waltz would end, and its recording be saved whole, before a
      // busy machine has recorded enough to fill the disk.
      await player.keys('l');
      await player.waitText('.loop-dialog .loop-handle', 'Loop start');
      await player.keys('l');
      await player.waitText('.loop-dialog .loop-handle', 'Loop end');
      await player.keys('l');
      await player.waitText('.status .loop', 'Loop: bars 1–4');
      await awaitSaveToast(player, DISK_FULL);
      await player.keys('space');
      await player.waitText('.rec', '● Recording');
      const folder = recordingsFolder(small!);
      // The disk fills up once what was written in whole fragments decodes to more than a second
      // of picture and of sound: on a busy machine the picture comes slowly, a few frames a second.
      const probe = join(small!.home, `whole.${row.container}`);
      let decoded = 0;
      await waitFor(
        'two whole fragments in the recording that hold a second of picture and of sound',
        () => {
          const [name] = readdirSync(folder);
          const whole = name === undefined ? 0 : row.copyWhole(join(folder, name), probe);
          // Decoded once for each new whole fragment.
          if (whole < 2 || whole === decoded) return undefined;
          decoded = whole;
          try {
            return (decodeBrightness(probe).length >= 30 && decodeSound(probe).length >= 48_000) || undefined;
          } catch {
            // Not yet a file that decodes.
            return undefined;
          }
        },
        120_000,
      );
      const filler = join(folder, 'filler');
      spawnSync('dd', ['if=/dev/zero', `of=${filler}`, 'bs=64K'], { encoding: 'utf8' });
      await player.waitText('.toast', DISK_FULL, 120_000);
      // Playing goes on without a recording, so the badge no longer says that one is made.
      expect(await player.run<boolean>('return document.querySelector(".rec") !== null;')).toBe(false);
      player.picture(`recording-disk-full-${row.container}`);
      rmSync(filler);
      // The recording is saved at once.
      const path = join(small!.home, `cut.${row.container}`);
      expect(await answerSaveDialog(small!.display, program, { accept: true, name: path })).toBe(
        `Video saved: ${path}`,
      );
      expect(readdirSync(recordingsFolder(small!))).toEqual([]);
      expect(statSync(path).size).toBeLessThanOrEqual(row.room);
      row.expectWhole(path);
      const { container, video, audio } = discover(path);
      expect({ container, video, audio }).toEqual(row.discovered);
      // At least a second of picture decodes, each with the stage in it, and a second of sound;
      // every picture the file holds decodes, and the sound to its end.
      const packets = await videoPackets(path);
      expect(decodedPictures(path)).toBe(packets.video.count);
      const brightness = decodeBrightness(path);
      expect(brightness.length).toBeGreaterThanOrEqual(30);
      expect(Math.min(...brightness)).toBeGreaterThan(15);
      const sound = decodeSound(path);
      expect(sound.length).toBeGreaterThanOrEqual(48_000);
      expect(sound.length / 48_000).toBeGreaterThanOrEqual(packets.audio.end - packets.audio.first - 0.1);
    },
  );
});

/** Plays the demo from its start, with recording on, into its second bar. */
async function recordABar(player: PlayerDriver): Promise<void> {
  await player.keys('Home');
  await player.keys('space');
  await player.waitText('.rec', '● Recording');
  await waitFor('bar 2', async () =>
    /^Bar ([2-9]|\d\d)/.test((await player.text('.status .pill')) ?? '') ? true : undefined,
  );
}

/** Mounts a small file system of `bytes` at `folder`, filled by `fill`, read-only when asked. */
function mountSmallDisk(folder: string, bytes: number, fill: (folder: string) => void, readOnly = false): void {
  mkdirSync(folder, { recursive: true });
  const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', `size=${bytes},mode=0755`, 'tmpfs', folder], {
    encoding: 'utf8',
  });
  if (mounted.status !== 0) throw new Error(`mounting a small file system needs the right to mount: ${mounted.stderr}`);
  fill(folder);
  if (readOnly) spawnSync('mount', ['-o', 'remount,ro', folder]);
}

/** Fills the disk that holds `folder` to its last byte. */
function fillUp(folder: string): void {
  spawnSync('dd', ['if=/dev/zero', `of=${join(folder, 'filler')}`, 'bs=64K'], { encoding: 'utf8' });
}

const MIB = 1024 * 1024;

describe('recordings that fail, and saves that fail', () => {
  // The cache folder is a disk of its own, as a user's home disk is: ext4, with blocks kept for
  // root alone. The tests below fill it in turn: to a little above a recording's margin, then up.
  let opened: { workspace: Workspace; program: Program; player: PlayerDriver } | undefined;
  const mounts: string[] = [];

  beforeAll(async () => {
    opened = await openPlayer({
      prepare: (workspace) => {
        const cache = recordingsFolder(workspace);
        mkdirSync(cache, { recursive: true });
        const image = join(workspace.home, 'cache-disk.img');
        writeFileSync(image, '');
        truncateSync(image, 64 * MIB);
        // A fifth of its blocks for root: more than the room the tests leave the user.
        for (const [command, ...args] of [
          ['mkfs.ext4', '-q', '-F', '-m', '20', image],
          ['mount', '-o', 'loop', image, cache],
          ['chmod', '0700', cache],
        ]) {
          const done = spawnSync(command!, args, { encoding: 'utf8' });
          if (done.status !== 0) throw new Error(`${command} needs the right to mount: ${done.stderr}`);
        }
        mounts.push(cache);
        // Places to save on: a full disk, a full one with the user's video on it, a read-only one with it.
        for (const [name, old, readOnly] of [
          ['full', false, false],
          ['full-old', true, false],
          ['read-only', true, true],
        ] as const) {
          const folder = join(workspace.home, name);
          mountSmallDisk(
            folder,
            MIB,
            (folder) => {
              if (old) writeFileSync(join(folder, 'old.mp4'), 'the video saved here before');
              if (!readOnly) fillUp(folder);
            },
            readOnly,
          );
          mounts.push(folder);
        }
      },
    });
    await recordTheWaltz(opened.player);
  });

  afterAll(async () => {
    await opened?.program.stop();
    for (const folder of mounts) spawnSync('umount', ['-l', folder]);
    await opened?.workspace.close();
  });

  it('ends a recording before it would use the margin of its disk, the room counted as what the user may use', async () => {
    const { workspace, player } = opened!;
    const folder = recordingsFolder(workspace);
    const disk = statfsSync(folder);
    const margin = Math.min(256 * MIB, (disk.blocks * disk.bsize) / 64);
    // Room for the user a little above the margin; the blocks kept for root lie beyond it.
    const filler = disk.bavail * disk.bsize - margin - 3 * MIB - MIB / 8;
    expect(spawnSync('fallocate', ['-l', String(filler), join(folder, 'filler')]).status).toBe(0);
    const filled = statfsSync(folder);
    const room = filled.bavail * filled.bsize;
    expect((filled.bfree - filled.bavail) * filled.bsize).toBeGreaterThan(room);
    const block = 256 * 1024;
    const got = await player.run<{ written: number; refusal: Json }>(
      `
      const id = await velmoraHost.invoke('plugin:fs|create_recording');
      const block = new Uint8Array(args[0]).fill(7);
      let written = 0;
      let refusal = null;
      // Stops where the host refuses a block, or well past the disk's size.
      while (refusal === null && written < args[1]) {
        try {
          await velmoraHost.invoke('plugin:fs|write_recording', block, { headers: { recording: id, position: String(written) } });
          written += block.length;
        } catch (error) {
          refusal = error;
        }
      }
      await velmoraHost.invoke('plugin:fs|remove_recording', { recording: id });
      return { written, refusal };`,
      block,
      128 * MIB,
    );
    expect(got.refusal).toBe(
      'failed to write the recording: No space left on device (a recording leaves a margin of the disk free)',
    );
    // Every block that leaves the margin free was written, and the margin stayed free.
    expect(got.written).toBe(Math.floor((room - margin) / block) * block);
    const after = statfsSync(folder);
    expect(after.bavail * after.bsize).toBeGreaterThanOrEqual(margin);
    expect(recordingFiles(workspace)).toEqual([]);
    rmSync(join(folder, 'filler'));
  });

  it(
    'ends each take whose file cannot be written at once, says why, and keeps nothing; once there is room a take saves',
    { timeout: 240_000 },
    async () => {
      const { workspace, program, player } = opened!;
      const folder = recordingsFolder(workspace);
      fillUp(folder);
      const failed =
        'Could not save the video: failed to write the recording: No space left on device (a recording leaves a margin of the disk free)';
      // More takes than the host holds recordings at once.
      for (let take = 1; take <= 9; take++) {
        await player.keys('Home');
        await player.keys('space');
        await player.waitPlaying();
        await player.waitText('.toast.error', failed);
        // Ended while playing goes on: the badge has gone, and the take's file with it.
        expect(await player.shell<boolean>('shell.playing')).toBe(true);
        expect(await player.text('.rec')).toBeNull();
        await waitFor("the take's file to go", () => (recordingFiles(workspace).length === 0 ? true : undefined));
        if (take === 9) player.picture('recording-failed');
        await player.keys('space');
        // Clicked away, so that the next take's toast is its own.
        await player.click('.toast');
      }
      expect(recordingFiles(workspace)).toEqual([]);
      rmSync(join(folder, 'filler'));
      await recordABar(player);
      await awaitSaveToast(player);
      await player.keys('space');
      const path = join(workspace.home, 'after-failures.mp4');
      expect(await answerSaveDialog(workspace.display, program, { accept: true, name: path })).toBe(
        `Video saved: ${path}`,
      );
      expect(recordingFiles(workspace)).toEqual([]);
      expect(decodeBrightness(path).length).toBeGreaterThan(10);
    },
  );

  it(
    'offers the video again, saying why, when the chosen disk is full or read-only, and leaves what stood there as it was',
    { timeout: 240_000 },
    async () => {
      const { workspace, program, player } = opened!;
      const home = workspace.home;
      const before = ['full', 'full-old', 'read-only'].map((name) => readdirSync(join(home, name)).sort());
      await recordABar(player);
      await awaitSaveToast(player);
      await player.keys('space');
      for (const [place, why] of [
        ['full/new.mp4', 'No space left on device'],
        ['full-old/old.mp4', 'No space left on device'],
        ['read-only/old.mp4', 'Read-only file system'],
      ] as const) {
        const path = join(home, place);
        expect(await answerSaveDialog(workspace.display, program, { accept: true, name: path })).toBe(
          `Could not save the video: failed to save ${path}: ${why}`,
        );
        await awaitSaveToast(player);
      }
      // Nothing of the failed saves is left, and the user's earlier videos are as they were.
      expect(['full', 'full-old', 'read-only'].map((name) => readdirSync(join(home, name)).sort())).toEqual(before);
      for (const name of ['full-old', 'read-only'])
        expect(readFileSync(join(home, name, 'old.mp4'), 'utf8')).toBe('the video saved here before');
      // The recording was kept for the next place, and is saved there whole.
      const path = join(home, 'saved-at-last.mp4');
      expect(await answerSaveDialog(workspace.display, program, { accept: true, name: path })).toBe(
        `Video saved: ${path}`,
      );
      expect(recordingFiles(workspace)).toEqual([]);
      const packets = await videoPackets(path);
      expect(packets.video.end).toBeGreaterThan(1);
      expect(decodedPictures(path)).toBe(packets.video.count);
      expect(rms(decodeSound(path))).toBeGreaterThan(0.01);
    },
  );

  it('lets go the recordings of a page that was reloaded', async () => {
    const { workspace, player } = opened!;
    const create = `try { return await velmoraHost.invoke('plugin:fs|create_recording'); } catch (error) { return { refused: error }; }`;
    for (let i = 0; i < 8; i++) expect(typeof (await player.run(create))).toBe('string');
    expect(await player.run(create)).toEqual({
      refused: "failed to create the recording's file: 8 recordings are open, the most there may be at once",
    });
    expect(recordingFiles(workspace)).toHaveLength(8);
    await player.run('window.__reloaded = false; location.reload(); return null;');
    // The page that answers is the new one once it has the top bar and not the old page's mark.
    await waitFor('the page again', async () =>
      (await player
        .run<boolean>("return window.__reloaded === undefined && document.querySelector('.topbar h1') !== null;")
        .catch(() => false))
        ? true
        : undefined,
    );
    expect(recordingFiles(workspace)).toEqual([]);
    expect(typeof (await player.run(create))).toBe('string');
    expect(recordingFiles(workspace)).toHaveLength(1);
  });
});
