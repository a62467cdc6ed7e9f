// Drives the player in the real program as a user does: real pointer clicks and keys through
// the X server, drop-down choices through WebDriver, pictures of the window as it is on the
// screen. Reads what the page shows, and the live shell's engine for what is heard.
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import { join, resolve } from 'node:path';

import {
  type Display,
  type Json,
  type Program,
  type Workspace,
  geometryOf,
  importProbe,
  launchProgram,
  openWorkspace,
  sendKeys,
  waitFor,
  waitForWindow,
  x11,
} from './harness';

/** Where the pictures go, among the test results. */
export const pictures = resolve(import.meta.dirname, '../../../build/test-results/pictures');

/** The host's folder of the recordings' files, in the workspace's cache. */
export function recordingsFolder(workspace: Workspace): string {
  return join(workspace.home, 'cache', 'com.kestrune.player', 'recordings');
}

/** The recordings' files in the cache folder, which on a disk of its own also holds that disk's lost+found. */
export function recordingFiles(workspace: Workspace): string[] {
  return readdirSync(recordingsFolder(workspace)).filter((name) => name.startsWith('recording-'));
}

/** Saves a window as the screen shows it, as build/test-results/pictures/NAME.png. */
export function picture(display: Display, window: string, name: string): string {
  mkdirSync(pictures, { recursive: true });
  const file = resolve(pictures, `${name}.png`);
  const made = spawnSync('python3', [resolve(import.meta.dirname, 'window_png.py'), window, file], {
    env: display.env,
    encoding: 'utf8',
  });
  if (made.status !== 0) throw new Error(`no picture: ${made.stderr}`);
  return file;
}

/** A picture's pixels: `rgb` holds three bytes a pixel, row after row from the top. */
export interface Pixels {
  readonly width: number;
  readonly height: number;
  readonly rgb: Uint8Array;
}

/** The pixels of a picture that `picture` saved: window_png.py writes unfiltered rows in one IDAT chunk. */
export function picturePixels(file: string): Pixels {
  const png = readFileSync(file);
  const width = png.readUInt32BE(16);
  const height = png.readUInt32BE(20);
  let at = 8;
  while (png.toString('latin1', at + 4, at + 8) !== 'IDAT') at += 12 + png.readUInt32BE(at);
  const rows = inflateSync(png.subarray(at + 8, at + 8 + png.readUInt32BE(at)));
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y++)
    rgb.set(rows.subarray(y * (width * 3 + 1) + 1, (y + 1) * (width * 3 + 1)), y * width * 3);
  return { width, height, rgb };
}

/** The colour of one screen pixel, as [red, green, blue] from 0 to 255. */
export function screenPixel(display: Display, x: number, y: number): number[] {
  const found = spawnSync('python3', [resolve(import.meta.dirname, 'pixel_colour.py'), String(x), String(y)], {
    env: display.env,
    encoding: 'utf8',
  });
  const hex = found.stdout.trim().slice(1);
  return [0, 2, 4].map((at) => parseInt(hex.slice(at, at + 2), 16));
}

/**
 * Waits until a desktop dialog has painted its window and shows the same picture twice in a
 * row: it has shown its folder, and takes keys. Until it is painted, the dialog's area shows
 * the page under it, in the player's brown, just as steadily; the desktop's dialog is drawn in
 * plain greys.
 */
export async function dialogShown(display: Display, window: string): Promise<void> {
  const box = geometryOf(display, window);
  await waitFor('the dialog to be painted', () => {
    const [red, green, blue] = screenPixel(display, box.x + 10, box.y + box.height - 10);
    return red === green && green === blue && red! > 30 ? true : undefined;
  });
  let last = '';
  await waitFor('the dialog to settle', async () => {
    const now = readFileSync(picture(display, window, 'dialog-settling')).toString('base64');
    const same = now === last;
    last = now;
    if (!same) await new Promise((done) => setTimeout(done, 300));
    return same ? true : undefined;
  });
}

/** A digest of the stage's canvas. */
export interface StagePicture {
  readonly width: number;
  readonly height: number;
  readonly hash: number;
  /** The share of pixels brighter than the stage's background. */
  readonly drawn: number;
}

export class PlayerDriver {
  constructor(
    readonly display: Display,
    readonly program: Program,
    readonly window: string,
  ) {}

  run<T = Json>(body: string, ...args: Json[]): Promise<T> {
    return this.program.session.run<T>(body, ...args);
  }

  /** The text of the first element matching `selector`, none when there is none. */
  text(selector: string): Promise<string | null> {
    return this.run<string | null>('return document.querySelector(args[0])?.textContent ?? null;', selector);
  }

  /** The texts of every element matching `selector`. */
  texts(selector: string): Promise<string[]> {
    return this.run<string[]>('return [...document.querySelectorAll(args[0])].map((e) => e.textContent);', selector);
  }

  /** Waits until the element's text is `wanted`. */
  async waitText(selector: string, wanted: string, timeoutMs = 45_000): Promise<void> {
    let last: string | null = null;
    await waitFor(
      `"${wanted}" in ${selector}`,
      async () => {
        last = await this.text(selector);
        return last === wanted ? true : undefined;
      },
      timeoutMs,
    ).catch((error: unknown) => {
      throw new Error(`${String(error)}; it shows ${JSON.stringify(last)}`);
    });
  }

  /**
   * A real click in the middle of the element, scrolled into view first as a user would. An
   * element that a click before it brings is waited for: the page renders it a little later.
   */
  async click(selector: string): Promise<void> {
    const centre = await waitFor(`something to click at ${selector}`, () =>
      this.run<{ x: number; y: number } | null>(
        `const e = document.querySelector(args[0]);
         if (!e) return null;
         e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
         const b = e.getBoundingClientRect();
         return { x: b.x + b.width / 2, y: b.y + b.height / 2 };`,
        selector,
      ).then((found) => found ?? undefined),
    );
    await this.pointAt(centre, 'click', '1');
  }

  /** Moves the pointer to a point of the page, then sends the xdotool commands `then` (a click, say). */
  async pointAt({ x, y }: { x: number; y: number }, ...then: string[]): Promise<void> {
    const inside = geometryOf(this.display, this.window);
    await sendKeys(this.display, this.window, [
      'mousemove',
      String(Math.round(inside.x + x)),
      String(Math.round(inside.y + y)),
      ...then,
    ]);
  }

  /**
   * Opens the settings panel and waits until it is whole. The Video group comes in once the
   * formats are found, above the groups after it, and moves them: a click there before then
   * can land where the pointed-at button no longer is.
   */
  async openSettings(): Promise<void> {
    await this.click('.topbar .icon-button');
    await waitFor('the settings panel with its Video group', async () =>
      (await this.text('.settings .field.caption')) !== null ? true : undefined,
    );
  }

  /** Keys as xdotool names them ("space", "Left", "l"), pressed one after another. */
  async keys(...names: string[]): Promise<void> {
    await sendKeys(this.display, this.window, ['key', '--clearmodifiers', '--delay', '60', ...names]);
  }

  /** Chooses the option with `value` in the drop-down `select`. */
  async choose(select: string, value: string): Promise<void> {
    await this.program.session.clickElement(`${select} option[value="${value}"]`);
  }

  isFullScreen(): boolean {
    return x11(this.display, 'xprop', ['-id', this.window, '_NET_WM_STATE']).includes('_NET_WM_STATE_FULLSCREEN');
  }

  /** Sets the window's inside to the size, and waits for the page to see it. */
  async resize(width: number, height: number): Promise<void> {
    x11(this.display, 'xdotool', ['windowsize', '--sync', this.window, String(width), String(height)]);
    await waitFor(`a ${width} × ${height} page`, async () =>
      (await this.run<boolean>('return innerWidth === args[0] && innerHeight === args[1];', width, height))
        ? true
        : undefined,
    );
  }

  /** Saves the window as the screen shows it, as build/test-results/pictures/NAME.png. */
  picture(name: string): string {
    return picture(this.display, this.window, name);
  }

  /**
   * What the stage shows: its size in device pixels, a hash of its pixels and the share of
   * pixels that are not the stage's dark background. The stage keeps each part of its picture
   * on a canvas of its own; they are put together here as the page stacks them.
   */
  stage(): Promise<StagePicture | null> {
    return this.run<StagePicture | null>(`
      const stage = document.querySelector('.stage');
      const ratio = devicePixelRatio || 1;
      const box = stage?.getBoundingClientRect();
      const layers = stage ? [...stage.querySelectorAll('.stage-canvas')].filter((c) => c.style.display !== 'none' && c.width > 0) : [];
      if (!box || layers.length === 0 || box.width === 0 || box.height === 0) return null;
      const canvas = document.createElement('canvas');
      canvas.width = Math.round(box.width * ratio);
      canvas.height = Math.round(box.height * ratio);
      const context = canvas.getContext('2d');
      layers.sort((a, b) => Number(a.style.zIndex) - Number(b.style.zIndex));
      for (const layer of layers) {
        const at = layer.getBoundingClientRect();
        context.drawImage(layer, Math.round((at.left - box.left) * ratio), Math.round((at.top - box.top) * ratio));
      }
      const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
      let hash = 0x811c9dc5;
      let drawn = 0;
      for (let i = 0; i < data.length; i += 4) {
        hash = Math.imul(hash ^ (data[i] | (data[i + 1] << 8) | (data[i + 2] << 16)), 0x01000193);
        if (data[i] + data[i + 1] + data[i + 2] > 3 * 90) drawn++;
      }
      return { width: canvas.width, height: canvas.height, hash: hash >>> 0, drawn: drawn / (data.length / 4) };`);
  }

  /** Waits until the stage shows a picture other than `before`, and answers it. */
  stageChange(before: StagePicture | null, what: string): Promise<StagePicture> {
    return waitFor(what, async () => {
      const now = await this.stage();
      return now !== null && now.hash !== before?.hash ? now : undefined;
    });
  }

  /** An expression over the live shell (`shell`), in the page. */
  shell<T = Json>(expression: string): Promise<T> {
    return this.run<T>(`const shell = window.velmoraShell; return ${expression};`);
  }

  /**
   * Waits until the shell plays. One that gives up says where the player stood: the play
   * phase, the engine, its audio output and the position, and whatever `more` adds.
   */
  async waitPlaying(timeoutMs?: number, more?: () => Promise<Json>): Promise<void> {
    await waitFor(
      'playing',
      async () => ((await this.shell<boolean>('shell.playing')) ? true : undefined),
      timeoutMs,
    ).catch(async (error: unknown) => {
      const state = await this.shell(
        `(() => {
          const engine = shell.engineOf();
          return { phase: shell.state.phase, enginePlaying: engine.isPlaying, output: engine.outputTap.context.state,
                   position: engine.position, duration: shell.view.plan?.duration ?? null };
        })()`,
      ).catch((failed: unknown) => `unreadable: ${String(failed)}`);
      const extra = more === undefined ? null : await more().catch((failed: unknown) => String(failed));
      throw new Error(`${String(error)}; ${JSON.stringify({ state, fullScreen: this.isFullScreen(), extra })}`);
    });
  }
}

/** The player started for one test file: its workspace, the program and the driver of its window. */
export interface OpenPlayer {
  readonly workspace: Workspace;
  readonly program: Program;
  readonly player: PlayerDriver;
  /** The content-security policy's complaints while a test build's probe loaded. */
  readonly violations: readonly string[];
  /** Stops the program, then the workspace. */
  close(): Promise<void>;
}

/** A test build's module that a test file's page checks come from. */
export interface Probe {
  /** Its address in the page, e.g. `./assets/views-probe.js`. */
  readonly file: string;
  /** An expression in the page that is true once it has loaded. */
  readonly loaded: string;
}

export interface PlayerStart {
  /** Readies the workspace before the program starts. */
  readonly prepare?: (workspace: Workspace) => void;
  /** What is added to the program's environment in the workspace (a renderer to choose, a script for the page). */
  readonly env?: (workspace: Workspace) => NodeJS.ProcessEnv;
  /**
   * What is loaded into the page once the window is up: the app's probe with the page in
   * English, whatever the machine's locale (the default); a probe of its own, its policy
   * complaints watched; or nothing (`null`), the page just as the program ships it.
   */
  readonly probe?: Probe | null;
}

/**
 * Starts the program in a workspace of its own and waits for its window and for what
 * `start.probe` loads. A start that fails stops what it had started.
 */
export async function openPlayer(start: PlayerStart = {}): Promise<OpenPlayer> {
  const workspace = await openWorkspace();
  let program: Program | undefined;
  try {
    start.prepare?.(workspace);
    program = await launchProgram(workspace.display, workspace.home, start.env?.(workspace));
    const window = await waitForWindow(workspace.display, 'Velmora Player');
    const player = new PlayerDriver(workspace.display, program, window);
    let violations: readonly string[] = [];
    if (start.probe === undefined) {
      await player.run(`await import('./assets/app-probe.js'); await velmoraApp.i18n.setLanguage('en'); return null;`);
    } else if (start.probe !== null) {
      violations = await importProbe(program.session, start.probe.file, start.probe.loaded);
    }
    const running = program;
    return {
      workspace,
      program,
      player,
      violations,
      async close() {
        await running.stop();
        await workspace.close();
      },
    };
  } catch (error) {
    await program?.stop();
    await workspace.close();
    throw error;
  }
}
