// Video recording in the real program: the engine plays pulses while a stand-in for the
// stage draws each video frame bright while a pulse sounds; the video is written as it is made
// into a file of the host's, the native save dialog, answered as a user does, moves it where
// the user chose, and GStreamer's own tools read the file.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { SceneResult } from '../../../ui/app/testing/recording-scene';
import {
  type Program,
  type Workspace,
  answerSaveDialog,
  launchProgram,
  openWorkspace,
  waitFor,
  windowsOfProcess,
} from './harness';
import {
  brightOnsets,
  decodeBrightness,
  decodeSound,
  discover,
  median,
  offsetsToNearest,
  rms,
  soundOnsets,
} from './media';
import { videoPackets } from './video-packets';

const SECONDS = 5;

async function startWithProbe(workspace: Workspace, containers?: string[]): Promise<Program> {
  const env: NodeJS.ProcessEnv = {};
  if (containers) {
    // A test build keeps to the containers a page script names before the interface starts.
    const script = join(workspace.home, 'containers.js');
    writeFileSync(script, `window.velmoraTestVideoContainers = ${JSON.stringify(containers)};`);
    env.VELMORA_TEST_PAGE_SCRIPT = script;
  }
  const program = await launchProgram(workspace.display, workspace.home, env);
  await program.session.run(`await import('./assets/app-probe.js'); return null;`);
  return program;
}

function record(program: Program, format: 'landscape' | 'portrait', seconds = SECONDS): Promise<SceneResult> {
  return program.session.run<SceneResult>(
    `return await velmoraApp.video.recordScene({ seconds: args[0], format: args[1] });`,
    seconds,
    format,
  );
}

/** The files of recordings in the host's cache folder. */
function leftInCache(workspace: Workspace): string[] {
  const folder = join(workspace.home, 'cache', 'com.kestrune.player', 'recordings');
  return existsSync(folder) ? readdirSync(folder) : [];
}

async function save(workspace: Workspace, program: Program, name?: string): Promise<unknown> {
  await program.session.run(`window.__saved = velmoraApp.video.saveLastVideo(); return null;`);
  return answerSaveDialog(workspace.display, program, name === undefined ? { accept: false } : { accept: true, name });
}

/** Video files anywhere under the home folder. */
function videosUnder(folder: string): string[] {
  return readdirSync(folder, { recursive: true, encoding: 'utf8' }).filter((f) => /\.(mp4|webm)$/.test(f));
}

function expectPictureAndSound(path: string, played: SceneResult): void {
  const sound = decodeSound(path);
  expect(sound.length / 48_000).toBeGreaterThan(0.9 * SECONDS);
  expect(rms(sound)).toBeGreaterThan(0.01);
  // The pulses are heard where the engine's position puts them, and the picture shows them.
  // How closely picture and sound agree is measured by tools/bench/video-bench.ts; a loaded
  // machine drops frames (and may start a pulse late), so here a misplaced sound is caught.
  const heard = soundOnsets(sound);
  expect(heard.length).toBeGreaterThanOrEqual(3);
  const expected = played.pulses.map((t) => played.reading.time + t - played.reading.position);
  expect(Math.abs(median(offsetsToNearest(heard, expected)))).toBeLessThan(0.1);
  expect(brightOnsets(decodeBrightness(path)).length).toBeGreaterThanOrEqual(1);
}

/** The file's packets: picture from 0, a key frame every 2 s, sound to the end of the picture. */
async function expectPackets(path: string, played: SceneResult): Promise<void> {
  const { video, audio } = await videoPackets(path);
  // The sound lasts within 10 % of the time played.
  expect(Math.abs(audio.end - played.playedMs / 1000)).toBeLessThan(0.1 * (played.playedMs / 1000));
  // Each told on its own: one fault does not hide another.
  expect.soft(video.first).toBe(0);
  expect(video.count).toBe(played.stats.framesEncoded);
  // A key frame is asked for with the first frame 2 s or more after the last one asked for (the
  // encoder may add more where the picture changes). The file's time stamps are rounded to its
  // time scale, so the frame asked for is told only to within one frame: no stretch of picture
  // longer than 2 s and one frame goes without a key frame, to the end.
  const times = [...video.times].sort((a, b) => a - b);
  const longestFrame = Math.max(...times.slice(1).map((t, i) => t - times[i]!));
  const keys = [...video.keys].sort((a, b) => a - b);
  const stretches = [...keys, video.last].map((t, i, all) => (i === 0 ? 0 : t - all[i - 1]!));
  expect.soft(keys[0]).toBe(0);
  expect.soft(Math.max(...stretches)).toBeLessThanOrEqual(2 + longestFrame + 0.002);
  // No more often than that, but where the H.264 encoder adds one of its own, which it does
  // where the whole picture changes: as a pulse lights it up, or ends.
  expect.soft(keys.length).toBeLessThanOrEqual(Math.floor(video.last / 2) + 1 + 2 * played.pulses.length);
  expect.soft(audio.end).toBeGreaterThanOrEqual(video.last);
  expect.soft(played.stats.lastAudioUs).toBeGreaterThanOrEqual(played.stats.lastVideoUs);
}

describe('recording to MP4', () => {
  let workspace: Workspace;
  let program: Program;

  beforeAll(async () => {
    workspace = await openWorkspace();
    program = await startWithProbe(workspace);
  });

  afterAll(async () => {
    await program?.stop();
    await workspace?.close();
  });

  it('writes H.264 and AAC at 1920 × 1080 as it records and moves the file where the user chose', async () => {
    const played = await record(program, 'landscape');
    expect(played.container).toBe('mp4');
    expect(played.type).toMatch(/^video\/mp4/);
    expect(played.stats.framesEncoded).toBeGreaterThan(0);
    // The file is in the host's cache folder before the dialog, and only there.
    expect(leftInCache(workspace)).toHaveLength(1);
    const path = join(workspace.home, 'landscape.mp4');
    expect(await save(workspace, program, path)).toBe(path);
    expect(leftInCache(workspace)).toEqual([]);
    expect(statSync(path).size).toBe(played.size);
    expect(statSync(path).mode & 0o777).toBe(0o644);
    const info = discover(path);
    expect(info.container).toBe('Quicktime');
    expect(info.video).toEqual({ codec: 'H.264', width: 1920, height: 1080 });
    expect(info.audio).toEqual({ codec: 'MPEG-4 AAC', rate: 48_000, channels: 2 });
    expectPictureAndSound(path, played);
    await expectPackets(path, played);
  });

  it('keeps x264enc, which would make far too large files, from the web process', () => {
    const children = spawnSync('pgrep', ['-P', String(program.child.pid)], { encoding: 'utf8' })
      .stdout.split('\n')
      .filter(Boolean);
    const environments = children.map((pid) => readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0'));
    expect(environments.length).toBeGreaterThan(0);
    for (const environment of environments) expect(environment).toContain('GST_PLUGIN_FEATURE_RANK=x264enc:NONE');
  });

  it('leaves nothing behind when the save dialog is cancelled', async () => {
    await record(program, 'landscape', 2);
    expect(leftInCache(workspace)).toHaveLength(1);
    const before = videosUnder(workspace.home);
    expect(await save(workspace, program)).toBeNull();
    expect(videosUnder(workspace.home)).toEqual(before);
    expect(leftInCache(workspace)).toEqual([]);
  });

  it.each<[string, string]>([
    [
      'a write to a recording the host never made',
      `return await velmoraHost.invoke('plugin:fs|write_recording', new Uint8Array(4), { headers: { recording: '999', position: '0' } });`,
    ],
    [
      'a write without a position',
      `return await velmoraHost.invoke('plugin:fs|write_recording', new Uint8Array(4), { headers: { recording: '1' } });`,
    ],
    [
      'a write at a position that is not a number',
      `return await velmoraHost.invoke('plugin:fs|write_recording', new Uint8Array(4), { headers: { recording: '1', position: '-1' } });`,
    ],
    [
      'a write of arguments rather than bytes',
      `return await velmoraHost.invoke('plugin:fs|write_recording', { data: [1] }, { headers: { recording: '1', position: '0' } });`,
    ],
    [
      'a save of a recording the host never made',
      `return await velmoraHost.invoke('plugin:dialog|save', { options: { recording: '../../.bashrc' } });`,
    ],
    [
      'a save of a recording named by a number',
      `return await velmoraHost.invoke('plugin:dialog|save', { options: { recording: 1 } });`,
    ],
  ])('refuses %s, and no dialog opens', async (_, call) => {
    const refusal = await program.session.run(`try { ${call} } catch (error) { return { refused: error }; }`);
    expect(refusal).toMatchObject({
      refused: expect.stringMatching(/^(no recording|write_recording needs|write_recording takes)/),
    });
    expect(windowsOfProcess(workspace.display, program.child.pid ?? 0)).toHaveLength(1);
  });

  it('refuses writes to a recording once it was saved', async () => {
    await record(program, 'landscape', 1);
    const id = await program.session.run<string>('return await velmoraApp.video.lastRecordingId();');
    expect(await save(workspace, program, join(workspace.home, 'short.mp4'))).toBe(join(workspace.home, 'short.mp4'));
    const refusal = await program.session.run(
      `try { return await velmoraHost.invoke('plugin:fs|write_recording', new Uint8Array(4), { headers: { recording: args[0], position: '0' } }); } catch (error) { return { refused: error }; }`,
      id,
    );
    expect(refusal).toEqual({ refused: `no recording ${id}` });
  });

  it('leaves the error stream free of complaints from the H.264 encoder, recording after recording', async () => {
    // An encoder let go after a recording complains as it goes; one recording's end is well
    // before the next one's, so a complaint from the first would be on the stream by then.
    // The encoder kept from one recording makes a whole file for the next.
    for (const [i, format] of (['landscape', 'landscape', 'portrait'] as const).entries()) {
      const played = await record(program, format, 2);
      const path = join(workspace.home, `again-${i}.mp4`);
      expect(await save(workspace, program, path)).toBe(path);
      const { width, height } = format === 'landscape' ? { width: 1920, height: 1080 } : { width: 1080, height: 1920 };
      expect(discover(path).video).toEqual({ codec: 'H.264', width, height });
      await expectPackets(path, played);
    }
    expect(program.stderr()).not.toMatch(/OpenH264|cmInitParaError/);
  });
});

describe('a recording cut short by a crash', () => {
  let workspace: Workspace;

  beforeAll(async () => {
    workspace = await openWorkspace();
  });

  afterAll(async () => {
    await workspace?.close();
  });

  it('leaves no file behind once the program has started again', async () => {
    const crashed = await startWithProbe(workspace);
    await crashed.session.run(
      `window.__scene = velmoraApp.video.recordScene({ seconds: 30, format: 'landscape' }); return null;`,
    );
    await waitFor('the recording to be written', async () =>
      leftInCache(workspace).length > 0 &&
      statSync(join(workspace.home, 'cache', 'com.kestrune.player', 'recordings', leftInCache(workspace)[0]!)).size > 0
        ? true
        : undefined,
    );
    crashed.child.kill('SIGKILL');
    await crashed.exited;
    expect(leftInCache(workspace)).toHaveLength(1);
    const again = await startWithProbe(workspace);
    try {
      expect(leftInCache(workspace)).toEqual([]);
    } finally {
      await again.stop();
    }
  });
});

describe('recording to WebM, the only container a test build allows here', () => {
  let workspace: Workspace;
  let program: Program;

  beforeAll(async () => {
    workspace = await openWorkspace();
    program = await startWithProbe(workspace, ['webm']);
  });

  afterAll(async () => {
    await program?.stop();
    await workspace?.close();
  });

  it('saves VP8 and Opus at 1080 × 1920 for a portrait recording', async () => {
    const played = await record(program, 'portrait');
    expect(played.container).toBe('webm');
    const path = join(workspace.home, 'portrait.webm');
    expect(await save(workspace, program, path)).toBe(path);
    expect(existsSync(path)).toBe(true);
    const info = discover(path);
    expect(info.container).toBe('WebM');
    expect(info.video).toEqual({ codec: 'VP8', width: 1080, height: 1920 });
    expect(info.audio).toEqual({ codec: 'Opus', rate: 48_000, channels: 2 });
    expectPictureAndSound(path, played);
    await expectPackets(path, played);
    expect(leftInCache(workspace)).toEqual([]);
  });
});
