// The player's state and everything that acts on it: the open piece and its plan, the one
// playback engine, play and pause with the immersive countdown, the A–B loop, the panels,
// messages and the recording that follows playing. The view (AppShell) renders the state
// and calls these operations; the order in which changes are answered is fixed in
// `react`. Services that touch the world (engine, fetch, full screen, timers' clock,
// recording) are handed in, so the whole shell runs in tests without a page.
import type { Piece } from '../../model/documents';
import { nextBarTime, previousBarTime } from '../../model/plan';
import type { PlaybackPlan } from '../../model/plan';
import type { PieceSeconds } from '../../model/units';
import type { ZoomArea } from '../../views/stage';
import type { Settings, SettingsStore } from '../settings';
import {
  type LoopResult,
  type LoopStep,
  type Offset,
  cancelLoopDialog,
  editLoopText,
  loopAction,
  noLoop,
  pickLoopBar,
  settleLoopText,
} from './loop-machine';
import { loadFailure } from './piece-source';
import { type PieceView, pieceViewMemo, zoomKeyOf } from './piece-view';
import { type PlayEffect, type PlayEvent, countdownOf, isImmersed, isPlaying, playStep } from './play-machine';
import { DeviceWatch, type ShellEngine, applyMutes, carryOver, loadPlan, resetReeds } from './shell-engine';
import { type KeyActions, type KeyState, listenToKeys } from './shell-keys';
import { fileBytes, failed, openedPiece } from './shell-opening';
import { FrameGate } from './shell-position';
import { type Recorder, RecordingFollower } from './shell-recording';
import { type LicenceName, type ShellState, initialState } from './shell-state';
import { Toasts } from './shell-toasts';
import { loopRangeOf, shownBarBeat } from './timeline';

export interface ShellServices<E extends ShellEngine = ShellEngine> {
  makeEngine(): E;
  fetchDemo(id: string): Promise<Uint8Array | undefined>;
  setFullScreen(on: boolean): void;
  /** The page's monotonic clock in milliseconds. */
  now(): number;
  recorder?: Recorder<E>;
  /** The wish for an ad banner (never true on the desktop). */
  banner?: { readonly enabled: boolean; show(wanted: boolean): void };
  /** Where the audio output devices are watched for changes. */
  devices?: EventTarget;
  /** Where the shortcuts are heard. */
  keys?: EventTarget;
}

/** The values whose changes the shell answers, in `react`. */
interface Watched {
  readonly playing: boolean;
  readonly shownPiece: Piece | undefined;
  readonly immersive: boolean;
  readonly plan: PlaybackPlan | undefined;
  readonly silent: Settings['silent'];
  readonly metronome: boolean;
  readonly immersed: boolean;
  readonly record: boolean;
  readonly recordFormat: Settings['recordFormat'];
  readonly bannerWanted: boolean;
}

export class Shell<E extends ShellEngine = ShellEngine> implements KeyActions {
  private current: ShellState<E> = initialState;
  private settings: Settings;
  private readonly pieceView = pieceViewMemo();
  private readonly listeners = new Set<() => void>();
  private seen: Watched | undefined = undefined;
  /** What was watched when the shell was made: changes made before mount are answered at mount. */
  private readonly made: Watched;
  private reacting = false;
  private supportAsked = false;
  private changedWhileReacting = false;
  private countdownTimer: ReturnType<typeof setInterval> | undefined = undefined;
  private startUnderway = false;
  private readonly devices = new DeviceWatch();
  private readonly frames: FrameGate;
  private readonly toasts = new Toasts(
    () => this.current.toast,
    (toast) => this.update({ toast }),
  );
  private readonly recording: RecordingFollower<E>;
  private readonly unmounts: (() => void)[] = [];

  constructor(
    private readonly store: SettingsStore,
    private readonly services: ShellServices<E>,
  ) {
    this.settings = store.current;
    this.frames = new FrameGate(services.now);
    this.recording = new RecordingFollower(services.recorder, (text, error) => this.showToast(text, error));
    this.made = this.watch();
  }

  get state(): ShellState<E> {
    return this.current;
  }

  /** The piece view of the current state and settings (memoised on its inputs). */
  get view(): PieceView {
    return this.pieceView(this.current.piece, this.current.versionIndex, this.settings.duplicates);
  }

  get playing(): boolean {
    return isPlaying(this.current.phase);
  }

  get countdown(): number | undefined {
    return countdownOf(this.current.phase);
  }

  get immersed(): boolean {
    return isImmersed(this.settings.immersive, this.current.phase);
  }

  /** The key of the zoom area of what is shown. */
  get zoomKey(): string {
    return zoomKeyOf(this.view.shownPiece, this.settings.view);
  }

  get chosenZoom(): ZoomArea | undefined {
    const key = this.zoomKey;
    return key === '' ? undefined : this.settings.zoomAreas[key];
  }

  /** An ad banner is wanted: ads are on and nothing plays, counts down or covers the screen. */
  get bannerWanted(): boolean {
    const { settingsOpen, openDialogOpen, libraryOpen } = this.current;
    return (
      (this.services.banner?.enabled ?? false) &&
      this.current.phase.kind === 'paused' &&
      !settingsOpen &&
      !openDialogOpen &&
      !libraryOpen
    );
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Starts the shell's life in the page: the handlers that run at mount, the listeners. */
  mount(): void {
    this.unmounts.push(this.store.subscribe((settings) => this.settingsChanged(settings)));
    const devices = this.services.devices;
    if (devices !== undefined) this.unmounts.push(this.devices.listen(devices));
    const keys = this.services.keys;
    if (keys !== undefined) this.unmounts.push(listenToKeys(keys, this));
    // The handlers that take effect at mount, in their order: the banner wish, the engine's
    // mutes (which make the engine, so the samples load before any piece is open), the
    // metronome, and leaving full screen once.
    this.services.banner?.show(this.bannerWanted);
    this.applyMutes();
    this.engineOf().metronome = this.settings.metronome;
    this.services.setFullScreen(this.immersed);
    // The page may take a click between its first frame and mount: a panel opened or a piece
    // read then is answered now, as any later change would be.
    this.seen ??= this.made;
    this.react();
  }

  unmount(): void {
    for (const stop of this.unmounts.splice(0)) stop();
    this.stopCountdown();
    this.toasts.stop();
  }

  // ---- Opening pieces ----

  /** Reads and shows a piece; a failure leaves the open piece as it was and shows why. */
  async openPiece(bytes: Uint8Array, name?: string): Promise<void> {
    this.update(await openedPiece(bytes, name));
  }

  async openDemo(id: string): Promise<void> {
    const bytes = await this.services.fetchDemo(id);
    this.update(bytes === undefined ? failed(loadFailure) : await openedPiece(bytes));
  }

  /** The open dialog's choice: the dialog closes first, then the file opens under its name. */
  async openChosenFile(file: Blob & { readonly name: string }): Promise<void> {
    this.update({ openDialogOpen: false });
    const bytes = await fileBytes(file);
    this.update(bytes === undefined ? failed(loadFailure) : await openedPiece(bytes, file.name));
  }

  setVersion(index: number): void {
    this.update({ versionIndex: index });
  }

  // ---- The engine ----

  /** The current engine, made on first use. */
  engineOf(): E {
    let engine = this.current.engine;
    if (engine === undefined) {
      engine = this.services.makeEngine();
      this.current = { ...this.current, engine };
    }
    return engine;
  }

  /**
   * The engine to start playing with: the current one while its output wakes in time and
   * no device change was seen; otherwise a fresh one that carries position, tempo,
   * metronome, mutes and loop over.
   */
  async ensureEngine(): Promise<E> {
    const old = this.engineOf();
    if (await this.devices.keeps(old)) return old;
    const position = old.position;
    void old.close();
    const engine = this.services.makeEngine();
    engine.onEnded = () => this.engineEnded(engine);
    // A recording's readying on it starts now, beside the decoding of its samples.
    void this.recording.prepare(engine, this.settings.record);
    const { rate, loop } = this.current;
    carryOver(engine, { position, rate, settings: this.settings, plan: this.view.plan, loop });
    this.update({ engine });
    await engine.ready;
    return engine;
  }

  private engineEnded(engine: E): void {
    if (engine === this.current.engine) this.play({ type: 'ended' });
  }

  private applyMutes(): void {
    applyMutes(this.engineOf(), this.settings.silent);
  }

  // ---- Play and pause ----

  togglePlay(): void {
    const engine = this.engineOf();
    this.play({
      type: 'press',
      immersive: this.settings.immersive,
      delay: this.settings.immersiveDelay,
      enginePlaying: engine.isPlaying,
    });
  }

  stopCountdown(): void {
    clearInterval(this.countdownTimer);
    this.countdownTimer = undefined;
  }

  private play(event: PlayEvent): void {
    const step = playStep(this.current.phase, event);
    this.update({ phase: step.phase });
    for (const effect of step.effects) this.playEffect(effect);
  }

  private playEffect(effect: PlayEffect): void {
    switch (effect) {
      case 'startCountdown':
        this.stopCountdown();
        this.countdownTimer = setInterval(() => this.play({ type: 'second' }), 1000);
        return;
      case 'stopCountdown':
        this.stopCountdown();
        return;
      case 'startPlaying':
        void this.startPlaying();
        return;
      case 'pauseEngine':
        this.engineOf().pause();
        return;
    }
  }

  /**
   * Wakes or replaces the engine, readies a recording on it, then plays from its position,
   * after a bar of clicks when asked.
   */
  private async startPlaying(): Promise<void> {
    // A start that is still waiting for the engine covers a further one.
    if (this.startUnderway) return;
    this.startUnderway = true;
    try {
      const engine = await this.ensureEngine();
      // A recording that starts with playing must hear its first notes, on a fresh engine too.
      await this.recording.prepare(engine, this.settings.record);
      const plan = this.view.plan;
      const countIn = this.settings.countIn && plan !== undefined ? plan.countIn(engine.position) : undefined;
      await engine.play(countIn);
      this.play({ type: engine === this.current.engine && engine.isPlaying ? 'started' : 'startFailed' });
    } catch {
      this.play({ type: 'startFailed' });
    } finally {
      this.startUnderway = false;
    }
  }

  // ---- Position, tempo, bars ----

  seekTo(seconds: PieceSeconds): void {
    this.engineOf().seek(seconds);
    this.update({ shownPosition: seconds });
  }

  stepBarBack(): void {
    const plan = this.view.plan;
    if (plan !== undefined) this.seekTo(previousBarTime(plan, this.engineOf().position));
  }

  stepBarForward(): void {
    const plan = this.view.plan;
    if (plan !== undefined) this.seekTo(nextBarTime(plan, this.engineOf().position));
  }

  setTempo(rate: number): void {
    this.update({ rate });
    this.engineOf().setRate(rate);
  }

  /** The stage's report of each display frame, taken at most 12 times a second. */
  frameUpdate(position: PieceSeconds, mode: string): void {
    if (!this.frames.opens()) return;
    if (position !== this.current.shownPosition || mode !== this.current.shownMode) {
      this.update({ shownPosition: position, shownMode: mode });
    }
  }

  // ---- The A–B loop ----

  loopAction(): void {
    const plan = this.view.plan;
    if (plan === undefined) return;
    const engine = this.engineOf();
    const active = engine.isPlaying || this.countdown !== undefined;
    // The bar the pill shows: at the very end that is the last bar, not the one after it.
    const current = shownBarBeat(plan, engine.position).bar;
    this.applyLoop(loopAction(this.current.loop, { active, current, lastBar: this.view.lastBar }));
  }

  pickLoopBar(step: LoopStep, bar: number): void {
    this.applyLoop(pickLoopBar(this.current.loop, step, bar));
  }

  editLoopText(text: string): void {
    this.applyLoop(editLoopText(this.current.loop, text, this.view.lastBar));
  }

  settleLoopText(): void {
    this.update({ loop: settleLoopText(this.current.loop) });
  }

  cancelLoopDialog(): void {
    this.applyLoop(cancelLoopDialog(this.current.loop));
  }

  setDialogOffset(dialogOffset: Offset): void {
    this.update({ dialogOffset });
  }

  private applyLoop({ state, effects }: LoopResult): void {
    this.update({ loop: state });
    const plan = this.view.plan;
    if (plan === undefined) return;
    for (const effect of effects) {
      if (effect.kind === 'seekBar') this.seekTo(plan.barTime(effect.bar));
      else this.engineOf().setLoop(effect.loop === undefined ? undefined : loopRangeOf(plan, effect.loop));
    }
  }

  // ---- Settings and panels ----

  patchSettings(changes: Partial<Settings>): void {
    this.store.patch(changes);
  }

  toggleMetronome(): void {
    this.store.patch({ metronome: !this.settings.metronome });
  }

  toggleCountIn(): void {
    this.store.patch({ countIn: !this.settings.countIn });
  }

  toggleLanes(): void {
    this.store.patch({ lanes: !this.settings.lanes });
  }

  /** Stores the zoom area of what is shown, or removes it when given none. */
  setZoomArea(area: ZoomArea | undefined): void {
    const key = this.zoomKey;
    if (key !== '') this.store.setZoomArea(key, area);
  }

  setCaptionText(captionText: string): void {
    this.update({ captionText });
  }

  toggleSettings(): void {
    this.update({ settingsOpen: !this.current.settingsOpen });
  }

  closeSettings(): void {
    this.update({ settingsOpen: false });
  }

  showOpenDialog(): void {
    this.update({ openDialogOpen: true });
  }

  closeOpenDialog(): void {
    this.update({ openDialogOpen: false });
  }

  showLibrary(): void {
    this.update({ libraryOpen: true });
  }

  closeLibrary(): void {
    this.update({ libraryOpen: false });
  }

  showLicence(licence: LicenceName): void {
    this.update({ licence });
  }

  closeLicence(): void {
    this.update({ licence: undefined });
  }

  /** The settings panel's "choose area": the panel closes and the stage shows its picker. */
  startZoomChoice(): void {
    this.update({ settingsOpen: false, selectingZoom: true });
  }

  endZoomChoice(): void {
    this.update({ selectingZoom: false });
  }

  // ---- Messages ----

  /** Shows a toast in place of the one shown, for 5 s (an error for 8 s). */
  showToast(text: string, error = false): void {
    this.toasts.add(text, error);
  }

  dismissToast(serial?: number): void {
    this.toasts.dismiss(serial);
  }

  // ---- Keys ----

  /** What decides what a key does now. */
  get keyState(): KeyState {
    const { openDialogOpen, libraryOpen, licence, loop } = this.current;
    return {
      pieceOpen: this.view.plan !== undefined,
      blockingDialog: openDialogOpen || libraryOpen || licence !== undefined,
      licenceShown: licence !== undefined,
      openDialogShown: openDialogOpen,
      loopDialogShown: loop.dialog !== undefined,
    };
  }

  // ---- Changes and their handlers ----

  private update(changes: Partial<ShellState<E>>): void {
    this.current = { ...this.current, ...changes };
    this.react();
  }

  private settingsChanged(settings: Settings): void {
    this.settings = settings;
    this.react();
  }

  private watch(): Watched {
    const { silent, metronome, immersive, record, recordFormat } = this.settings;
    const view = this.view;
    return {
      playing: this.playing,
      shownPiece: view.shownPiece,
      immersive,
      plan: view.plan,
      silent,
      metronome,
      immersed: this.immersed,
      record,
      recordFormat,
      bannerWanted: this.bannerWanted,
    };
  }

  /**
   * Answers what changed since the last answer, handler by handler in a fixed order; a
   * handler's own change is answered in a further round. Listeners hear once at the end.
   */
  private react(): void {
    if (this.reacting) {
      this.changedWhileReacting = true;
      return;
    }
    this.reacting = true;
    try {
      // Before mount nothing is answered: mount runs the first handlers itself.
      while (this.seen !== undefined) {
        this.changedWhileReacting = false;
        const before = this.seen;
        const now = this.watch();
        this.seen = now;
        this.handle(before, now);
        if (!this.changedWhileReacting) break;
      }
    } finally {
      this.reacting = false;
    }
    this.notify();
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }

  private handle(before: Watched, now: Watched): void {
    const startedPlaying = now.playing && !before.playing;
    if (now.plan !== undefined || this.current.settingsOpen) this.findRecordingSupport();
    if (now.bannerWanted !== before.bannerWanted) this.services.banner?.show(now.bannerWanted);
    if (startedPlaying || now.shownPiece !== before.shownPiece || (before.immersive && !now.immersive)) {
      if (this.current.selectingZoom) this.update({ selectingZoom: false });
    }
    if (now.plan !== before.plan && now.plan !== undefined) this.loadPlan(now.plan);
    if (now.silent !== before.silent) this.applyMutes();
    if (now.metronome !== before.metronome) this.engineOf().metronome = now.metronome;
    if (startedPlaying && this.current.loop.dialog !== undefined) this.cancelLoopDialog();
    if (now.immersed !== before.immersed) this.services.setFullScreen(now.immersed);
    if (now.playing !== before.playing || now.record !== before.record || now.recordFormat !== before.recordFormat) {
      this.recordingFollowsPlaying();
    }
  }

  /**
   * Probes the video formats, once, when recording first matters: a piece is open or the
   * settings panel shows its Video group. The first screen shows neither, so the recorder
   * does not load before it. The engine exists by then (it is made at mount): the probe needs
   * the page's media stack started, which the engine's audio output does.
   */
  private findRecordingSupport(): void {
    if (this.supportAsked) return;
    this.supportAsked = true;
    this.services.recorder?.findSupport().then(
      () => {
        // With recording already on, what a recording needs is readied before play is pressed.
        if (!this.playing) this.recordingFollowsPlaying();
        this.notify();
      },
      () => undefined,
    );
  }

  /** A new plan: the engine takes it, playing stops, the position returns to 0 and the loop goes. */
  private loadPlan(plan: PlaybackPlan): void {
    const engine = this.engineOf();
    loadPlan(engine, plan);
    engine.onEnded = () => this.engineEnded(engine);
    this.play({ type: 'newPlan' });
    this.update({ shownPosition: 0, loop: noLoop });
    resetReeds(engine);
  }

  // ---- Recording ----

  /** Whether this platform can record video (false until its formats are found). */
  get canRecord(): boolean {
    return this.recording.canRecord;
  }

  /** While playing with recording on, the stage area shows the recording badge. */
  get recordingShown(): boolean {
    return this.recording.running;
  }

  private recordingFollowsPlaying(): void {
    const { record, recordFormat: format } = this.settings;
    this.recording.follow({ playing: this.playing, record, format, engine: () => this.engineOf() });
  }
}
