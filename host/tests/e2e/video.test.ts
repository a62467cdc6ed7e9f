// Video recording in the real program: the engine plays pulses while a stand-in for the
// stage draws each video frame bright while a pulse sounds; the video is saved through the
// native save dialog, answered as a user does, and GStreamer's own tools read the file.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { SceneResult } from '../../../ui/app/testing/video-scene';
import { type Program, type Workspace, answerSaveDialog, launchProgram, openWorkspace } from './harness';
import { brightOnsets, decodeBrightness, decodeSound, discover, median, offsetsToNearest, rms, soundOnsets } from './media';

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

function record(program: Program, format: 'landscape' | 'portrait'): Promise<SceneResult> {
  return program.session.run<SceneResult>(`return await velmoraApp.video.recordScene({ seconds: args[0], format: args[1] });`, SECONDS, format);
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
  const info = discover(path);
  // Within 10 % of the time played.
  expect(Math.abs(info.duration - played.playedMs / 1000)).toBeLessThan(0.1 * (played.playedMs / 1000));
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

describe('recording to MP4', () => {
  let workspace: Workspace;
  let program: Program;

  beforeAll(async () => {
    workspace = await openWorkspace();
    program = await startWithProbe(workspace);
  }, 60_000);

  afterAll(async () => {
    await program?.stop();
    await workspace?.close();
  });

  it('saves H.264 and AAC at 1920 × 1080 where the user chose', async () => {
    const played = await record(program, 'landscape');
    expect(played.container).toBe('mp4');
    expect(played.type).toMatch(/^video\/mp4/);
    expect(played.stats.framesEncoded).toBeGreaterThan(0);
    const path = join(workspace.home, 'landscape.mp4');
    expect(await save(workspace, program, path)).toBe(path);
    expect(statSync(path).size).toBe(played.size);
    const info = discover(path);
    expect(info.container).toBe('Quicktime');
    expect(info.video).toEqual({ codec: 'H.264', width: 1920, height: 1080 });
    expect(info.audio).toEqual({ codec: 'MPEG-4 AAC', rate: 48_000, channels: 2 });
    expectPictureAndSound(path, played);
  });

  it('keeps x264enc, which would make far too large files, from the web process', () => {
    const children = spawnSync('pgrep', ['-P', String(program.child.pid)], { encoding: 'utf8' }).stdout.split('\n').filter(Boolean);
    const environments = children.map((pid) => readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0'));
    expect(environments.length).toBeGreaterThan(0);
    for (const environment of environments) expect(environment).toContain('GST_PLUGIN_FEATURE_RANK=x264enc:NONE');
  });

  it('writes nothing when the save dialog is cancelled', async () => {
    const before = videosUnder(workspace.home);
    expect(await save(workspace, program)).toBeNull();
    expect(videosUnder(workspace.home)).toEqual(before);
  });
});

describe('recording to WebM, the only container a test build allows here', () => {
  let workspace: Workspace;
  let program: Program;

  beforeAll(async () => {
    workspace = await openWorkspace();
    program = await startWithProbe(workspace, ['webm']);
  }, 60_000);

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
  });
});
