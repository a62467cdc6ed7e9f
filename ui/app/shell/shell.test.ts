import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { demos } from '../../../demo';
import { demoDocuments } from '../../../demo/arrange';
import { pieceArchive, pieceEntries, writeArchive } from '../../model/testing/archive';
import { samplePiece } from '../../model/testing/pieces';
import { setLanguage } from '../i18n';
import { SETTINGS_KEY, SettingsStore, loadSettings } from '../settings';
import { Shell, type ShellServices } from './shell';
import type { SaveOutcome } from '../recording';
import type { Recorder, RecordingEvents, RunningRecording } from './shell-recording';
import { FakeEngine } from '../testing/fake-engine';
import { MemoryStorage } from '../testing/memory-storage';

const [buttonDemo, pianoDemo, ode] = demos.map(
  (source) => pieceArchive(demoDocuments(source)) as Uint8Array<ArrayBuffer>,
) as [Uint8Array<ArrayBuffer>, Uint8Array<ArrayBuffer>, Uint8Array<ArrayBuffer>];

function tooNew(): Uint8Array {
  const piece = samplePiece();
  return writeArchive({ ...pieceEntries(piece), 'manifest.json': { ...piece.manifest, formatVersion: 2 } });
}

function withErrors(): Uint8Array {
  const piece = samplePiece();
  const events = piece.score.events.map((e, i) => (i < 3 ? { ...e, dur: -1 } : e));
  return writeArchive({ ...pieceEntries(piece), 'score.json': { ...piece.score, events } });
}

interface Rig {
  shell: Shell<FakeEngine>;
  store: SettingsStore;
  storage: MemoryStorage;
  engines: FakeEngine[];
  fullScreen: boolean[];
  keys: EventTarget;
  devices: EventTarget;
  clock: { now: number };
  engine(): FakeEngine;
}

function rig(
  stored: Record<string, unknown> = {},
  extra: Partial<ShellServices<FakeEngine>> = {},
  mounted = true,
): Rig {
  const storage = new MemoryStorage({ [SETTINGS_KEY]: JSON.stringify(stored) });
  const store = new SettingsStore(loadSettings(storage, false), storage, false);
  const engines: FakeEngine[] = [];
  const fullScreen: boolean[] = [];
  const keys = new EventTarget();
  const devices = new EventTarget();
  const clock = { now: 1000 };
  const shell = new Shell<FakeEngine>(store, {
    makeEngine: () => {
      const engine = new FakeEngine();
      if (engines.length > 0) engine.finishLoading();
      engines.push(engine);
      return engine;
    },
    fetchDemo: async (id) =>
      ({ 'button-accordion-demo': buttonDemo, 'piano-accordion-demo': pianoDemo, 'ode-to-joy': ode })[id],
    setFullScreen: (on) => fullScreen.push(on),
    now: () => clock.now,
    keys,
    devices,
    ...extra,
  });
  if (mounted) shell.mount();
  return { shell, store, storage, engines, fullScreen, keys, devices, clock, engine: () => shell.engineOf() };
}

function key(target: EventTarget, code: string, type = 'keydown', keyName = code): Event {
  const event = Object.assign(new Event(type, { cancelable: true }), { code, key: keyName });
  target.dispatchEvent(event);
  return event;
}

/** Lets awaited steps (engine wake, play, reading a file) finish. */
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(async () => {
  vi.useFakeTimers();
  await setLanguage('en', new MemoryStorage());
});

afterEach(() => {
  vi.useRealTimers();
});

describe('at mount', () => {
  it('makes the engine with the stored mutes and metronome and asks once to leave full screen', () => {
    const { engines, fullScreen } = rig({ silent: { L: true }, metronome: true });
    expect(engines).toHaveLength(1);
    expect(engines[0]!.muted).toEqual({ R: false, L: true });
    expect(engines[0]!.metronome).toBe(true);
    expect(fullScreen).toEqual([false]);
  });
});

describe('opening pieces', () => {
  it('opens a demo under its title in the current language, at bar 1 with no error', async () => {
    const { shell, engine } = rig();
    await shell.openDemo('ode-to-joy');
    expect(shell.state.captionText).toBe('Ode to Joy');
    expect(shell.view.versions).toHaveLength(3);
    expect(shell.view.plan?.barBeat(shell.state.shownPosition)).toMatchObject({ bar: 1, beat: 1 });
    expect(engine().calls[0]).toMatch(/^load \d+/);
    expect(shell.state.errorText).toBeUndefined();
  });

  it("names a chosen file's caption without its extension in any letter case, and closes the open dialog first", async () => {
    const { shell } = rig();
    shell.showOpenDialog();
    const seen: boolean[] = [];
    shell.subscribe(() => seen.push(shell.state.openDialogOpen));
    await shell.openChosenFile(Object.assign(new Blob([buttonDemo]), { name: 'Waltz.VELP' }));
    expect(seen[0]).toBe(false);
    expect(shell.state.captionText).toBe('Waltz');
    await setLanguage('de', new MemoryStorage());
    expect(shell.state.captionText).toBe('Waltz');
  });

  it('keeps the open piece playing on a file that is too new, and clears the error with the next good file', async () => {
    const { shell, engine } = rig();
    engine().finishLoading();
    await shell.openDemo('button-accordion-demo');
    const piece = shell.state.piece;
    shell.togglePlay();
    await settle();
    expect(shell.playing).toBe(true);
    await shell.openPiece(tooNew(), 'new.velp');
    expect(shell.state.errorText).toBe('The file was made with a newer editor — please update the player');
    expect(shell.state.piece).toBe(piece);
    expect(shell.playing).toBe(true);
    expect(engine().isPlaying).toBe(true);
    await shell.openPiece(pianoDemo);
    expect(shell.state.errorText).toBeUndefined();
  });

  it.each([
    ['bytes that are not an archive', new TextEncoder().encode('plain text'), 'This is not an .velp file'],
    ['an archive with errors', withErrors(), 'The file contains errors (3)'],
  ])('shows the message of the reading failure for %s', async (_name, bytes, text) => {
    const { shell } = rig();
    await shell.openPiece(bytes, 'x.velp');
    expect(shell.state.errorText).toBe(text);
    expect(shell.state.piece).toBeUndefined();
  });

  it('shows the error in the current language', async () => {
    const { shell } = rig();
    await setLanguage('de', new MemoryStorage());
    await shell.openPiece(tooNew());
    expect(shell.state.errorText).not.toBe('The file was made with a newer editor — please update the player');
    expect(shell.state.errorText).toMatch(/Editor/);
  });

  it('shows "could not load" for a demo that cannot be fetched', async () => {
    const { shell } = rig();
    await shell.openDemo('missing');
    expect(shell.state.errorText).toBe('Could not load the file');
  });

  it('stops playing, clears the loop and returns to 0:00 when another version is chosen', async () => {
    const { shell, engine } = rig();
    engine().finishLoading();
    await shell.openDemo('ode-to-joy');
    shell.togglePlay();
    await settle();
    engine().advanceTo(14);
    shell.loopAction();
    engine().advanceTo(20);
    shell.loopAction();
    expect(engine().loop).toBeDefined();
    // An override the engine holds (none of the player's controls sets one) goes with the plan.
    engine().setReeds('R', [{ offset: 12 }]);
    engine().setReeds('L', null);
    const plan = shell.view.plan;
    shell.setVersion(2);
    expect(shell.view.plan).not.toBe(plan);
    expect(shell.playing).toBe(false);
    expect(engine().isPlaying).toBe(false);
    expect(engine().loop).toBeUndefined();
    expect(shell.state.loop).toEqual({});
    expect(shell.state.shownPosition).toBe(0);
    expect(engine().reeds).toEqual({ R: undefined, L: undefined });
  });

  it('opens a piece at its first version whatever version the piece before was shown in', async () => {
    const { shell, engine } = rig();
    await shell.openDemo('ode-to-joy');
    shell.setVersion(2);
    expect(shell.view.chosen).toBe(shell.view.versions[2]);
    await shell.openDemo('ode-to-joy');
    const { versions, chosen, plan } = shell.view;
    expect(shell.state.versionIndex).toBe(0);
    expect(chosen).toBe(versions[0]);
    expect(chosen!.instrument.id).not.toBe(versions[2]!.instrument.id);
    expect(plan!.presses.map((p) => p.button)).toEqual(versions[0]!.score.events.map((e) => e.button));
    expect(
      engine()
        .calls.filter((c) => c.startsWith('load'))
        .at(-1),
    ).toBe(`load ${plan!.presses.length}`);
  });

  it("cuts a title of twenty million letters for the caption, and keeps the piece's own title whole", async () => {
    const { shell } = rig();
    const piece = samplePiece();
    const title = 'T'.repeat(20_000_000);
    await shell.openPiece(pieceArchive({ ...piece, manifest: { ...piece.manifest, meta: { title: { en: title } } } }));
    expect(shell.state.captionText).toBe(`${'T'.repeat(159)}…`);
    expect(shell.state.piece?.manifest.meta?.title).toEqual({ en: title });
  });

  it('draws the instrument without duplicate rows unless asked, with the same plan', async () => {
    const { shell, store } = rig();
    await shell.openDemo('button-accordion-demo');
    const rows = (s: typeof shell) => new Set(s.view.shownPiece!.instrument.rightHand.buttons.map((b) => b.row)).size;
    const plan = shell.view.plan;
    const without = rows(shell);
    store.patch({ duplicates: true });
    expect(rows(shell)).toBeGreaterThan(without);
    expect(shell.view.plan).toBe(plan);
  });
});

describe('play, pause and the countdown', () => {
  it('plays after a whole second per count, in full screen from the press, and leaves it at the end', async () => {
    const { shell, engine, fullScreen } = rig({ immersive: true, immersiveDelay: 3 });
    engine().finishLoading();
    await shell.openDemo('button-accordion-demo');
    shell.togglePlay();
    const shown = [shell.countdown];
    expect(fullScreen.at(-1)).toBe(true);
    for (let i = 0; i < 3; i++) {
      await vi.advanceTimersByTimeAsync(1000);
      shown.push(shell.countdown);
    }
    expect(shown).toEqual([3, 2, 1, undefined]);
    expect(shell.playing).toBe(true);
    expect(fullScreen).toEqual([false, true]);
    engine().end();
    expect(shell.playing).toBe(false);
    expect(fullScreen).toEqual([false, true, false]);
  });

  it('cancels the countdown with Space: nothing plays and full screen is left', async () => {
    const { shell, engine, fullScreen, keys } = rig({ immersive: true, immersiveDelay: 2 });
    await shell.openDemo('button-accordion-demo');
    key(keys, 'Space');
    await vi.advanceTimersByTimeAsync(1000);
    expect(shell.countdown).toBe(1);
    expect(key(keys, 'Space').defaultPrevented).toBe(true);
    await vi.advanceTimersByTimeAsync(3000);
    expect(shell.countdown).toBeUndefined();
    expect(engine().calls).not.toContain('play');
    expect(fullScreen).toEqual([false, true, false]);
  });

  it('takes L during the countdown as L while playing: a pending start in the current bar, and no seek', async () => {
    const { shell, engine, keys } = rig({ immersive: true, immersiveDelay: 3 });
    await shell.openDemo('ode-to-joy');
    const plan = shell.view.plan!;
    shell.seekTo(plan.barTime(5) + 0.5);
    key(keys, 'Space');
    expect(shell.countdown).toBe(3);
    const calls = engine().calls.length;
    key(keys, 'KeyL');
    expect(shell.state.loop).toEqual({ loop: { from: 5 } });
    expect(
      engine()
        .calls.slice(calls)
        .filter((c) => c.startsWith('seek')),
    ).toEqual([]);
    expect(engine().position).toBe(plan.barTime(5) + 0.5);
  });

  it('stops the countdown when a piece arrives during it', async () => {
    const { shell, engine } = rig({ immersive: true, immersiveDelay: 2 });
    await shell.openDemo('button-accordion-demo');
    shell.togglePlay();
    await shell.openDemo('piano-accordion-demo');
    await vi.advanceTimersByTimeAsync(5000);
    expect(shell.countdown).toBeUndefined();
    expect(engine().calls).not.toContain('play');
  });

  it('gives the engine a bar of clicks from its position when count-in is on', async () => {
    const { shell, engine } = rig({ countIn: true });
    engine().finishLoading();
    await shell.openDemo('button-accordion-demo');
    shell.stepBarForward();
    shell.togglePlay();
    await settle();
    expect(engine().countIns[0]).toEqual(shell.view.plan!.countIn(shell.view.plan!.barTime(2)));
    shell.togglePlay();
    shell.toggleCountIn();
    shell.togglePlay();
    await settle();
    expect(engine().countIns[1]).toBeUndefined();
  });

  it('takes a further press while the engine wakes as the same start', async () => {
    const { shell, engine } = rig();
    engine().finishLoading();
    await shell.openDemo('button-accordion-demo');
    shell.togglePlay();
    shell.togglePlay();
    await settle();
    expect(engine().calls.filter((c) => c === 'play')).toHaveLength(1);
    expect(shell.playing).toBe(true);
  });
});

describe("the engine's replacement", () => {
  it('starts with a fresh engine after a device change, at the same position, tempo, mutes, metronome and loop', async () => {
    const { shell, engines, devices, store } = rig({ metronome: true, silent: { R: true } });
    engines[0]!.finishLoading();
    await shell.openDemo('ode-to-joy');
    const plan = shell.view.plan!;
    shell.setTempo(0.75);
    shell.seekTo(plan.barTime(3));
    shell.loopAction();
    shell.loopAction();
    shell.loopAction();
    const loop = engines[0]!.loop;
    expect(loop).toEqual({ start: plan.barTime(3), end: plan.barTime(7) });
    devices.dispatchEvent(new Event('devicechange'));
    shell.togglePlay();
    await settle();
    expect(engines).toHaveLength(2);
    const [old, fresh] = engines as [FakeEngine, FakeEngine];
    expect(old.closed).toBe(true);
    expect(shell.engineOf()).toBe(fresh);
    expect(shell.state.engine).toBe(fresh);
    // The dialog's end step moved the position to bar 6.
    expect(fresh.position).toBe(plan.barTime(6));
    expect(fresh.loop).toEqual(loop);
    expect([fresh.rate, fresh.metronome, fresh.muted]).toEqual([0.75, true, { R: true, L: false }]);
    expect(shell.playing).toBe(true);
    fresh.end();
    expect(shell.playing).toBe(false);
    store.patch({ metronome: false });
    expect(fresh.metronome).toBe(false);
  });

  it('does not call a start played when its engine was replaced meanwhile, though the old one says it plays', async () => {
    const { shell, engines, devices } = rig();
    engines[0]!.finishLoading();
    await shell.openDemo('button-accordion-demo');
    const old = engines[0]!;
    let release: () => void = () => undefined;
    old.play = async () => {
      await new Promise<void>((done) => (release = done));
      Object.defineProperty(old, 'isPlaying', { get: () => true });
    };
    shell.togglePlay();
    await settle();
    // A device change, and a replacement made while the start waits for the old engine.
    devices.dispatchEvent(new Event('devicechange'));
    await shell.ensureEngine();
    expect(shell.engineOf()).toBe(engines[1]);
    release();
    await settle();
    expect(shell.playing).toBe(false);
    expect(engines[1]!.isPlaying).toBe(false);
  });

  it('replaces an engine whose output does not wake, and waits for its samples', async () => {
    const { shell, engines } = rig();
    await shell.openDemo('button-accordion-demo');
    engines[0]!.wakes = false;
    shell.togglePlay();
    await settle();
    expect(engines).toHaveLength(2);
    expect(shell.playing).toBe(true);
    engines[1]!.end();
    shell.togglePlay();
    await settle();
    expect(engines).toHaveLength(2);
  });
});

describe('transport', () => {
  it("steps bars from the engine's live position and goes home with Home while playing", async () => {
    const { shell, engine, keys } = rig();
    engine().finishLoading();
    await shell.openDemo('button-accordion-demo');
    const plan = shell.view.plan!;
    shell.togglePlay();
    await settle();
    engine().advanceTo(plan.barTime(3) + 1);
    key(keys, 'ArrowRight');
    expect(shell.state.shownPosition).toBe(plan.barTime(4));
    engine().advanceTo(plan.barTime(4) + 1);
    key(keys, 'ArrowLeft');
    expect(shell.state.shownPosition).toBe(plan.barTime(4));
    // Just after a bar's start, back goes to the bar before.
    engine().advanceTo(plan.barTime(4) + 0.1);
    key(keys, 'ArrowLeft');
    expect(shell.state.shownPosition).toBe(plan.barTime(3));
    key(keys, 'Home');
    expect(shell.state.shownPosition).toBe(0);
    expect(engine().isPlaying).toBe(true);
  });

  it('loops bars 4–7 from L in bar 7 and L in bar 4 while playing, without moving', async () => {
    const { shell, engine, keys } = rig();
    engine().finishLoading();
    await shell.openDemo('ode-to-joy');
    const plan = shell.view.plan!;
    shell.togglePlay();
    await settle();
    engine().advanceTo(plan.barTime(7) + 0.5);
    key(keys, 'KeyL');
    expect(shell.state.loop.loop).toEqual({ from: 7 });
    engine().advanceTo(plan.barTime(4) + 0.5);
    key(keys, 'KeyL');
    expect(shell.state.loop.loop).toEqual({ from: 4, to: 7 });
    expect(engine().loop).toEqual({ start: plan.barTime(4), end: plan.barTime(8) });
    expect(engine().position).toBe(plan.barTime(4) + 0.5);
  });

  it.each([
    [
      'played to its end',
      (shell: Shell<FakeEngine>, engine: FakeEngine) => {
        engine.advanceTo(shell.view.plan!.duration);
        engine.end();
      },
    ],
    [
      'stepped forward until nothing changes',
      (shell: Shell<FakeEngine>) => {
        for (let i = 0; i < 40; i++) shell.stepBarForward();
      },
    ],
  ])('makes the loop of the last bar with L at the end of a piece %s', async (_name, toEnd) => {
    const { shell, engine, keys } = rig();
    engine().finishLoading();
    await shell.openDemo('ode-to-joy');
    const plan = shell.view.plan!;
    toEnd(shell, engine());
    expect(engine().position).toBe(plan.duration);
    key(keys, 'KeyL');
    expect(shell.state.loop.dialog).toMatchObject({ step: 'from', bar: 16 });
    key(keys, 'KeyL');
    expect(shell.state.loop.dialog).toMatchObject({ step: 'to', bar: 16 });
    key(keys, 'KeyL');
    expect(shell.state.loop.loop).toEqual({ from: 16, to: 16 });
    expect(engine().loop).toEqual({ start: plan.barTime(16), end: plan.duration });
  });

  it('makes a pending start in the last bar with L while playing at the very end', async () => {
    const { shell, engine, keys } = rig();
    engine().finishLoading();
    await shell.openDemo('ode-to-joy');
    shell.togglePlay();
    await settle();
    engine().advanceTo(shell.view.plan!.duration);
    key(keys, 'KeyL');
    expect(shell.state.loop.loop).toEqual({ from: 16 });
  });

  it('cancels an open loop dialog, with its pending start, when playing starts', async () => {
    const { shell, engine } = rig();
    engine().finishLoading();
    await shell.openDemo('ode-to-joy');
    shell.loopAction();
    shell.loopAction();
    expect(shell.state.loop.dialog?.step).toBe('to');
    shell.togglePlay();
    await settle();
    expect(shell.state.loop).toEqual({});
  });

  it('keeps the tempo in the engine and shows it', () => {
    const { shell, engine } = rig();
    shell.setTempo(0.5);
    expect([shell.state.rate, engine().rate]).toEqual([0.5, 0.5]);
  });

  it("takes the stage's frame reports at most 12 times a second", async () => {
    const { shell, clock } = rig();
    await shell.openDemo('button-accordion-demo');
    let renders = 0;
    shell.subscribe(() => renders++);
    for (let frame = 0; frame < 60; frame++) {
      clock.now += 1000 / 60;
      shell.frameUpdate(frame / 60, 'ready');
    }
    expect(renders).toBe(12);
    shell.seekTo(0.5);
    expect(shell.state.shownPosition).toBe(0.5);
  });
});

describe('keys', () => {
  it('switches the metronome with M as the button does, stored and in the engine', async () => {
    const { shell, keys, storage, engine } = rig();
    await shell.openDemo('button-accordion-demo');
    key(keys, 'KeyM');
    expect(JSON.parse(storage.getItem(SETTINGS_KEY)!).metronome).toBe(true);
    expect(engine().metronome).toBe(true);
    key(keys, 'KeyN');
    expect(JSON.parse(storage.getItem(SETTINGS_KEY)!).lanes).toBe(false);
  });

  it('ignores the shortcuts without a piece and while the open dialog is shown; Escape closes that dialog', async () => {
    const { shell, keys, store } = rig();
    expect(key(keys, 'KeyM').defaultPrevented).toBe(false);
    await shell.openDemo('button-accordion-demo');
    shell.showOpenDialog();
    expect(key(keys, 'KeyM').defaultPrevented).toBe(false);
    expect(store.current.metronome).toBe(false);
    key(keys, 'Escape', 'keydown', 'Escape');
    expect(shell.state.openDialogOpen).toBe(false);
  });

  it('leaves Space and the arrows to the licence text while it is shown', async () => {
    const { shell, keys, engine } = rig();
    await shell.openDemo('ode-to-joy');
    shell.seekTo(shell.view.plan!.barTime(3));
    shell.showLicence('sound');
    for (const code of ['Space', 'ArrowRight', 'ArrowLeft']) expect(key(keys, code).defaultPrevented).toBe(false);
    await settle();
    expect(shell.state.phase.kind).toBe('paused');
    expect(engine().calls).not.toContain('play');
    expect(engine().position).toBe(shell.view.plan!.barTime(3));
    key(keys, 'Escape', 'keydown', 'Escape');
    expect(shell.state.licence).toBeUndefined();
    expect(key(keys, 'ArrowRight').defaultPrevented).toBe(true);
    expect(engine().position).toBe(shell.view.plan!.barTime(4));
  });

  it('keeps Escape from closing the settings panel; it cancels the loop dialog', async () => {
    const { shell, keys } = rig();
    await shell.openDemo('button-accordion-demo');
    shell.toggleSettings();
    shell.loopAction();
    expect(key(keys, 'Escape', 'keydown', 'Escape').defaultPrevented).toBe(true);
    expect(shell.state.loop).toEqual({});
    expect(shell.state.settingsOpen).toBe(true);
  });

  it('takes Space once: its release is held back from a focused button', async () => {
    const { shell, keys } = rig();
    await shell.openDemo('button-accordion-demo');
    expect(key(keys, 'Space', 'keyup').defaultPrevented).toBe(true);
    expect(key(keys, 'KeyQ', 'keyup').defaultPrevented).toBe(false);
  });
});

describe('zoom area', () => {
  it('stores the area per instrument and view, and removes it again', async () => {
    const { shell, store } = rig();
    await shell.openDemo('button-accordion-demo');
    shell.setZoomArea({ x: 0.3, y: 0.4, w: 0.5 });
    expect(store.current.zoomAreas).toEqual({ 'button-accordion-b|front': { x: 0.3, y: 0.4, w: 0.5 } });
    store.patch({ view: 'player' });
    expect(shell.chosenZoom).toBeUndefined();
    store.patch({ view: 'front' });
    shell.setZoomArea(undefined);
    expect(store.current.zoomAreas).toEqual({});
  });

  it('keeps stored areas it cannot use through a change of the area shown', async () => {
    const unusable = { 'piano-accordion|front': { x: 0.5, y: 0.5 }, 'button-accordion-b|player': 'wide' };
    const { shell, storage } = rig({ zoomAreas: unusable });
    await shell.openDemo('button-accordion-demo');
    shell.setZoomArea({ x: 0.3, y: 0.4, w: 0.5 });
    shell.setZoomArea(undefined);
    expect(JSON.parse(storage.getItem(SETTINGS_KEY)!).zoomAreas).toEqual(unusable);
  });

  it('ends the choice when playing starts, the shown piece changes or immersive goes off', async () => {
    const { shell, store, engine } = rig({ immersive: true, immersiveDelay: 0 });
    engine().finishLoading();
    await shell.openDemo('button-accordion-demo');
    const choose = () => {
      shell.startZoomChoice();
      expect(shell.state.selectingZoom).toBe(true);
    };
    choose();
    shell.togglePlay();
    await settle();
    expect(shell.state.selectingZoom).toBe(false);
    shell.togglePlay();
    choose();
    store.patch({ duplicates: true });
    expect(shell.state.selectingZoom).toBe(false);
    choose();
    store.patch({ immersive: false });
    expect(shell.state.selectingZoom).toBe(false);
  });
});

describe('toasts', () => {
  it('lasts 5 s, an error 8 s; a new one replaces the old and lasts its own time', () => {
    const { shell } = rig();
    shell.showToast('one');
    vi.advanceTimersByTime(4000);
    shell.showToast('two', true);
    vi.advanceTimersByTime(7900);
    expect(shell.state.toast?.text).toBe('two');
    vi.advanceTimersByTime(100);
    expect(shell.state.toast).toBeUndefined();
    shell.showToast('three');
    shell.dismissToast();
    expect(shell.state.toast).toBeUndefined();
  });
});

describe('recording follows playing', () => {
  /** A recorder whose recordings stop as `stop` does and whose saves answer `saves` in turn. */
  function recorder(
    saves: Array<() => Promise<SaveOutcome>> = [async () => ({ cancelled: true })],
    readying: () => Promise<void> = async () => undefined,
    stop: () => Promise<void> = async () => undefined,
  ) {
    const started: string[] = [];
    const startedOn: FakeEngine[] = [];
    const told: RecordingEvents[] = [];
    const prepared: FakeEngine[] = [];
    // What the shell asked of its recordings, in order.
    const asked: string[] = [];
    const fake: Recorder<FakeEngine> = {
      findSupport: async () => undefined,
      canRecordVideo: () => true,
      prepare: (engine) => {
        prepared.push(engine);
        return readying();
      },
      start: (format, engine, events): RunningRecording => {
        started.push(format);
        startedOn.push(engine);
        told.push(events);
        return {
          stop: () => {
            asked.push('stop');
            return stop();
          },
          save: () => {
            asked.push('save');
            return (saves.shift() ?? (async () => ({ cancelled: true as const })))();
          },
          discard: () => asked.push('discard'),
        };
      },
    };
    return { fake, started, startedOn, told, prepared, asked };
  }

  /** The shell of a demo that plays with recording on, and every toast it shows from now on. */
  async function recordingPlays(fake: Recorder<FakeEngine>) {
    const made = rig({ record: true }, { recorder: fake });
    made.engine().finishLoading();
    await made.shell.openDemo('button-accordion-demo');
    const toasts: (string | undefined)[] = [];
    made.shell.subscribe(() => {
      const text = made.shell.state.toast?.text;
      if (text !== toasts.at(-1)) toasts.push(text);
    });
    made.shell.togglePlay();
    await settle();
    expect(made.shell.recordingShown).toBe(true);
    return { ...made, toasts };
  }

  it('readies the recording on the engine while recording is on and nothing plays, before play is pressed', async () => {
    const { fake, started, prepared } = recorder();
    const { shell, engine, store } = rig({ record: true }, { recorder: fake });
    engine().finishLoading();
    expect(prepared).toEqual([]);
    // The formats are found once a piece opens, with recording already on.
    await shell.openDemo('button-accordion-demo');
    await settle();
    expect(prepared).toEqual([engine()]);
    shell.togglePlay();
    await settle();
    shell.togglePlay();
    await settle();
    // Play asks again, and waits for the readying under way, which is done by then.
    expect([started.length, prepared.length]).toEqual([1, 2]);
    store.patch({ record: false });
    expect(prepared.length).toBe(2);
    store.patch({ record: true });
    expect(prepared).toEqual([engine(), engine(), engine()]);
  });

  it.each([
    ['an engine made afresh at play', true],
    ['the engine whose readying is still under way when play is pressed', false],
  ])('plays %s only once the recording is readied on it', async (_, deviceChange) => {
    const readyings: (() => void)[] = [];
    const { fake, startedOn, prepared } = recorder(undefined, () => new Promise((done) => readyings.push(done)));
    const { shell, engines, devices } = rig({ record: true }, { recorder: fake });
    engines[0]!.finishLoading();
    await shell.openDemo('button-accordion-demo');
    await settle();
    if (deviceChange) {
      readyings.shift()!();
      devices.dispatchEvent(new Event('devicechange'));
    }
    shell.togglePlay();
    await settle();
    const player = engines.at(-1)!;
    expect(engines).toHaveLength(deviceChange ? 2 : 1);
    expect(prepared.at(-1)).toBe(player);
    // Played before it was readied, the recording would miss the first notes.
    expect(player.calls).not.toContain('play');
    expect(startedOn).toEqual([]);
    for (const readied of readyings) readied();
    await settle();
    expect(player.calls).toContain('play');
    expect(startedOn).toEqual([player]);
    expect(shell.recordingShown).toBe(true);
  });

  it.each<[string, () => Promise<SaveOutcome>, { text: string; error: boolean }, string[]]>([
    [
      'a saved video',
      async () => ({ saved: '/home/u/Velmora Player 2026-01-01 10-00-00.mp4' }),
      { text: 'Video saved: /home/u/Velmora Player 2026-01-01 10-00-00.mp4', error: false },
      ['stop', 'save'],
    ],
    [
      'a cancelled save',
      async () => ({ cancelled: true }),
      { text: 'The video was not saved', error: false },
      ['stop', 'save'],
    ],
    [
      'a save that cannot be offered again',
      async () => Promise.reject(new Error('no recording 4')),
      { text: 'Could not save the video: no recording 4', error: true },
      ['stop', 'save', 'discard'],
    ],
  ])('records from the start of playing to its stop and tells of %s', async (_name, save, toast, asked) => {
    const { fake, started, asked: done } = recorder([save]);
    const { shell, engine } = rig({ record: true, recordFormat: 'portrait' }, { recorder: fake });
    engine().finishLoading();
    await shell.openDemo('button-accordion-demo');
    shell.togglePlay();
    await settle();
    expect(started).toEqual(['portrait']);
    expect(shell.recordingShown).toBe(true);
    shell.togglePlay();
    await settle();
    expect(shell.state.toast).toMatchObject(toast);
    expect(done).toEqual(asked);
  });

  it('offers the video again, saying why, while the chosen place cannot take it, until it is saved', async () => {
    const { fake, asked } = recorder([
      async () => ({ failed: 'failed to save /media/stick/v.mp4: No space left on device' }),
      async () => ({ failed: 'failed to save /media/ro/v.mp4: Read-only file system' }),
      async () => ({ saved: '/home/u/v.mp4' }),
    ]);
    const { shell, toasts } = await recordingPlays(fake);
    shell.togglePlay();
    await settle();
    expect(toasts).toEqual([
      'Could not save the video: failed to save /media/stick/v.mp4: No space left on device',
      'Could not save the video: failed to save /media/ro/v.mp4: Read-only file system',
      'Video saved: /home/u/v.mp4',
    ]);
    expect(asked).toEqual(['stop', 'save', 'save', 'save']);
  });

  it.each<[string, (events: RecordingEvents) => void, boolean, string[]]>([
    [
      'fails while it runs',
      (events) => events.fail(new Error('failed to write the recording: No space left on device')),
      false,
      ['discard'],
    ],
    ['fails as it stops', () => undefined, true, ['stop', 'discard']],
  ])(
    'ends a recording that %s at once, says why, lets its file go, and records the next time playing starts',
    async (_name, failure, shownAfterFailure, asked) => {
      const {
        fake,
        told,
        started,
        asked: done,
      } = recorder(undefined, undefined, () =>
        Promise.reject(new Error('failed to write the recording: No space left on device')),
      );
      const { shell, toasts } = await recordingPlays(fake);
      failure(told[0]!);
      // Playing goes on; a recording that failed shows no badge from the moment it failed.
      expect([shell.playing, shell.recordingShown]).toEqual([true, shownAfterFailure]);
      await settle();
      shell.togglePlay();
      await settle();
      expect(toasts).toEqual(['Could not save the video: failed to write the recording: No space left on device']);
      expect(shell.state.toast?.error).toBe(true);
      expect(done).toEqual(asked);
      expect(shell.recordingShown).toBe(false);
      // Told again once it is gone, it changes nothing.
      told[0]!.fail(new Error('late'));
      told[0]!.limit();
      shell.togglePlay();
      await settle();
      expect(started).toHaveLength(2);
      expect(shell.recordingShown).toBe(true);
    },
  );

  it('saves a recording that reached its limit at once, says so, and records no more until the next start', async () => {
    const { fake, started, told, asked } = recorder([async () => ({ saved: '/home/u/v.mp4' })]);
    const { shell } = await recordingPlays(fake);
    told[0]!.limit();
    expect(shell.state.toast?.text).toBe('The disk is full: recording stopped, and what was recorded is kept');
    expect(asked).toEqual(['stop']);
    expect([shell.playing, shell.recordingShown]).toEqual([true, false]);
    await settle();
    expect(shell.state.toast?.text).toBe('Video saved: /home/u/v.mp4');
    told[0]!.limit();
    shell.togglePlay();
    await settle();
    expect([started.length, asked]).toEqual([1, ['stop', 'save']]);
    expect(shell.playing).toBe(false);
  });

  it.each<[string, (shell: Shell<FakeEngine>) => Promise<void>]>([
    ['a piece opens', (shell) => shell.openDemo('button-accordion-demo')],
    ['the settings panel opens', async (shell) => shell.toggleSettings()],
  ])(
    'asks for the video formats only once %s, once for all, and shows the video choices when they are found',
    async (_, firstNeed) => {
      let found = false;
      const makings: boolean[] = [];
      const renders: boolean[] = [];
      const { shell } = rig(
        {},
        {
          recorder: {
            findSupport: async () => {
              makings.push(true);
              await Promise.resolve();
              found = true;
            },
            canRecordVideo: () => found,
            prepare: async () => undefined,
            start: () => ({
              stop: async () => undefined,
              save: async () => ({ cancelled: true }),
              discard: () => undefined,
            }),
          },
        },
      );
      await settle();
      // The first screen shows no recording: nothing is asked at mount.
      expect(makings).toEqual([]);
      shell.subscribe(() => renders.push(shell.canRecord));
      await firstNeed(shell);
      expect(makings).toEqual([true]);
      await settle();
      // The shell is drawn again once the formats are found.
      expect(renders.at(-1)).toBe(true);
      shell.toggleSettings();
      await shell.openDemo('piano-accordion-demo');
      await settle();
      expect(makings).toEqual([true]);
    },
  );

  it('lets a recording run on when recording is switched off while playing, and starts one when switched on', async () => {
    const { fake, started } = recorder();
    const { shell, engine, store } = rig({ record: false }, { recorder: fake });
    engine().finishLoading();
    await shell.openDemo('button-accordion-demo');
    shell.togglePlay();
    await settle();
    expect(started).toEqual([]);
    store.patch({ record: true });
    expect(started).toEqual(['landscape']);
    store.patch({ record: false, recordFormat: 'portrait' });
    expect(shell.state.toast).toBeUndefined();
    engine().end();
    await settle();
    expect(shell.state.toast?.text).toBe('The video was not saved');
    expect(started).toEqual(['landscape']);
  });
  it('answers at mount a piece and the settings panel opened between the first frame and mount', async () => {
    const asked: boolean[] = [];
    const { shell, engine } = rig(
      {},
      {
        recorder: {
          findSupport: async () => asked.push(true),
          canRecordVideo: () => asked.length > 0,
          prepare: async () => undefined,
          start: () => ({
            stop: async () => undefined,
            save: async () => ({ cancelled: true }),
            discard: () => undefined,
          }),
        },
      },
      false,
    );
    shell.toggleSettings();
    await shell.openDemo('button-accordion-demo');
    expect(asked).toEqual([]);
    shell.mount();
    await settle();
    expect(asked).toEqual([true]);
    expect(engine().calls).toContain(`load ${shell.view.plan!.presses.length}`);
  });

  it('keeps to one recording while the format changes or recording goes off and on, and finishes it before the next starts', async () => {
    const events: string[] = [];
    const fake: Recorder<FakeEngine> = {
      findSupport: async () => undefined,
      canRecordVideo: () => true,
      prepare: async () => undefined,
      start: (format) => {
        events.push(`start ${format}`);
        return {
          stop: async () => {
            events.push('finish');
          },
          save: async () => ({ cancelled: true }),
          discard: () => undefined,
        };
      },
    };
    const { shell, engine, store } = rig({ record: true }, { recorder: fake });
    engine().finishLoading();
    await shell.openDemo('button-accordion-demo');
    shell.togglePlay();
    await settle();
    store.patch({ recordFormat: 'portrait' });
    store.patch({ record: false });
    store.patch({ record: true });
    store.patch({ recordFormat: 'landscape' });
    store.patch({ recordFormat: 'portrait' });
    await settle();
    expect(events).toEqual(['start landscape']);
    shell.togglePlay();
    await settle();
    shell.togglePlay();
    await settle();
    expect(events).toEqual(['start landscape', 'finish', 'start portrait']);
  });
});

describe('the banner wish', () => {
  it('is handed over at mount and on every change: only while nothing plays or covers the screen', async () => {
    const wishes: boolean[] = [];
    const { shell, engine } = rig({}, { banner: { enabled: true, show: (wanted) => wishes.push(wanted) } });
    engine().finishLoading();
    await shell.openDemo('button-accordion-demo');
    shell.toggleSettings();
    shell.toggleSettings();
    shell.showOpenDialog();
    shell.closeOpenDialog();
    shell.togglePlay();
    await settle();
    shell.togglePlay();
    expect(wishes).toEqual([true, false, true, false, true, false, true]);
  });

  it('is never made where ads are off', () => {
    const wishes: boolean[] = [];
    const { shell } = rig({}, { banner: { enabled: false, show: (wanted) => wishes.push(wanted) } });
    shell.toggleSettings();
    expect(wishes).toEqual([false]);
  });
});
