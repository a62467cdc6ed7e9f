// Plays a loaded plan through the audio output. Two time bases meet here only:
// piece seconds (what the plan says) and the output's clock (what is sounded);
// piece time p is heard at clock time anchorCtx + (p − anchorPos) / rate. Every sound
// is handed to the audio clock ahead of time; the 25 ms timer only decides when to
// look ahead, never when anything sounds. The look-ahead widens while ticks come late,
// so that one late tick is not followed by late sounds for as long as ticks keep coming
// that late.
import type { Beat, CountIn, CurvePoint, Press } from '../model/plan';
import { curveValue } from '../model/tempo';
import type { HandLetter, Reed } from '../model/types';
import type { ClockSeconds, PieceSeconds } from '../model/units';
import { heardTimeEstimate } from './heard-time';
import { CLICK_WAVE, SYNTH_WAVE, Sampler, metronomeClick, synthVoice } from './sampler';
import type { Voice, VoiceRequest } from './sampler';
import { type TickTimer, workerTimer } from './scheduler-timer';

export type { TickTimer } from './scheduler-timer';

export const SCHEDULER_PERIOD_MS = 25;
/** Clock seconds ahead that each tick schedules while ticks come on time. */
export const LOOK_AHEAD = 0.15;
/** The widest look-ahead, reached while ticks come this far apart or more … */
export const MAX_LOOK_AHEAD = 2;
/** … since the look-ahead covers twice the longest recent tick gap; */
const GAP_COVER = 2;
/** the longest gap is forgotten at this share of the clock time since. */
const GAP_DECAY = 0.01;
/** Clock seconds between `play` and the first sound. */
export const START_DELAY = 0.05;
/** A start is made again later when a first sound is this near its time before it is made … */
const START_MARGIN = 0.02;
/** … at most this many times over, each time twice as far ahead. */
const START_ATTEMPTS = 3;
/** Piece seconds played past the duration before playing ends by itself. */
export const END_MARGIN = 0.2;
export const EXPRESSION_TIME_CONSTANT = 0.03;
export const DEFAULT_EXPRESSION = 0.67;
/** A beat found this late still clicks, at once. */
export const LATE_CLICK = 0.01;
/** The oscillator shapes of the clicks and the synthesized voices. */
const WAVE_SHAPES: readonly OscillatorType[] = [CLICK_WAVE, SYNTH_WAVE];
/** How long a click's cancel operation is kept after its time. */
const CLICK_RETAIN = 0.2;
export const WAKE_WAIT_MS = 600;
export const DEFAULT_REEDS: readonly Reed[] = [{ offset: 0 }];
export const MIN_RATE = 0.25;
export const MAX_RATE = 2;

/** The loop in piece seconds, `end` > `start`. */
export interface LoopRange {
  start: PieceSeconds;
  end: PieceSeconds;
}

/**
 * The audio output the engine plays into: an AudioContext, or anything with its
 * graph and clock (an OfflineAudioContext in tests). The latency, timestamp, close
 * and stream members are used when present.
 */
export type AudioOutput = BaseAudioContext & {
  readonly outputLatency?: number;
  readonly baseLatency?: number;
  getOutputTimestamp?(): AudioTimestamp;
  resume?(): Promise<void>;
  close?(): Promise<void>;
  createMediaStreamDestination?(): MediaStreamAudioDestinationNode;
};

/** Sounds the scheduler found overdue: started at once, late, or not at all since their time had passed. */
export interface Overdue {
  late: number;
  lost: number;
}

export interface EngineOptions {
  /** Play into this output instead of opening one. */
  audio?: AudioOutput;
  /** Drive the scheduler with this instead of a worker's timer. */
  timer?: TickTimer;
}

const clamp = (v: number, low: number, high: number): number => Math.min(high, Math.max(low, v));

export class PlaybackEngine {
  /** True once the recordings are loaded; false when loading failed (synthesized voices play). */
  readonly ready: Promise<boolean>;
  /** The plan's beats click while true. */
  metronome = false;
  /** Called when playing ends by itself. */
  onEnded: (() => void) | undefined = undefined;

  private readonly ctx: AudioOutput;
  private readonly expression: GainNode;
  private readonly output: DynamicsCompressorNode;
  private readonly timer: TickTimer;
  private notes: Press[] = [];
  private clicks: Beat[] = [];
  private nextIndex = 0;
  private nextClick = 0;
  /** Cancel operations of clicks, with the clock time after which they can be dropped. */
  private readonly clickStops = new Map<() => void, number>();
  private readonly voices = new Set<Voice>();
  private curve: readonly CurvePoint[] = [];
  private duration: PieceSeconds = 0;
  private loop: LoopRange | undefined = undefined;
  private rate = 1;
  private playing = false;
  private starting = false;
  private closed = false;
  private anchorCtx: ClockSeconds = 0;
  private anchorPos: PieceSeconds = 0;
  private previous: { pos: PieceSeconds; ctx: ClockSeconds } | undefined = undefined;
  private stopTimer: (() => void) | undefined = undefined;
  private readonly muted: Record<HandLetter, boolean> = { R: false, L: false };
  private readonly reedOverride: Record<HandLetter, readonly Reed[] | undefined> = { R: undefined, L: undefined };
  private sampler: Sampler | undefined = undefined;
  private recording: MediaStreamAudioDestinationNode | undefined = undefined;
  private heard: ClockSeconds = 0;
  private lookAhead: ClockSeconds = LOOK_AHEAD;
  private lastTick: ClockSeconds | undefined = undefined;
  private longestGap: ClockSeconds = 0;
  /** Sounds due before this clock time were passed over by a start or a seek, not by a late tick. */
  private dueFrom: ClockSeconds = 0;
  private readonly overdueCount: Overdue = { late: 0, lost: 0 };
  private wavesReady = false;
  /** While the first tick of a start runs: a sound found too near its time makes the start again later. */
  private startOpen = false;
  private startMissed = false;

  constructor(options: EngineOptions = {}) {
    this.ctx = options.audio ?? new AudioContext({ latencyHint: 'interactive' });
    this.timer = options.timer ?? workerTimer();
    this.output = this.ctx.createDynamicsCompressor();
    this.output.connect(this.ctx.destination);
    this.expression = this.ctx.createGain();
    this.expression.gain.value = 1;
    this.expression.connect(this.output);
    this.ready = Sampler.load(this.ctx).then(
      (sampler) => {
        this.sampler = sampler;
        return true;
      },
      () => false,
    );
    void this.ready.then(() => this.prepareWaves());
    globalThis.document?.addEventListener('visibilitychange', this.onVisibility);
  }

  get isPlaying(): boolean {
    return this.playing;
  }

  /** Voices and clicks that came due between two ticks, counted over the engine's life. */
  get overdue(): Readonly<Overdue> {
    return { ...this.overdueCount };
  }

  /** Where the listener is, in piece seconds. */
  get position(): PieceSeconds {
    if (!this.playing) return this.anchorPos;
    return clamp(this.positionAt(this.heardTime()), 0, this.duration);
  }

  load(
    presses: readonly Press[],
    curve: readonly CurvePoint[],
    duration: PieceSeconds,
    beats: readonly Beat[] = [],
  ): void {
    this.pause();
    this.notes = [...presses].sort((a, b) => a.start - b.start);
    this.clicks = [...beats].sort((a, b) => a.time - b.time);
    this.curve = curve;
    this.duration = duration;
    this.loop = undefined;
    this.anchorPos = 0;
  }

  async play(countIn?: CountIn): Promise<void> {
    if (this.playing || this.starting || this.closed) return;
    this.starting = true;
    try {
      await this.wake();
    } finally {
      this.starting = false;
    }
    // The engine may have been closed, or started by another caller, during the wait.
    if (this.playing || this.closed) return;
    if (this.anchorPos >= this.duration) this.anchorPos = this.loop?.start ?? 0;
    this.prepareWaves();
    const from = this.anchorPos;
    // A start whose first sounds could not be made in time (the page's thread held back)
    // is made again a little later, before anything of it is heard.
    for (let attempt = 1, delay = START_DELAY; ; attempt++, delay *= 2) {
      const start = this.ctx.currentTime + delay;
      let counted = 0;
      let interval = 0;
      if (countIn !== undefined) {
        interval = countIn.interval / this.rate;
        const group = countIn.barBeats || countIn.beats || 1;
        for (; counted < countIn.beats; counted++) this.addClick(start + counted * interval, counted % group === 0);
      }
      this.anchorPos = from;
      this.anchorCtx = start + counted * interval;
      this.dueFrom = this.anchorCtx;
      this.previous = undefined;
      this.heard = 0;
      this.lastTick = undefined;
      this.expectBusyPage();
      this.restartCursors();
      this.playing = true;
      this.startMissed = false;
      this.startOpen = attempt < START_ATTEMPTS;
      this.tick();
      this.startOpen = false;
      if (!this.startMissed || !this.playing) break;
      this.playing = false;
      this.silence();
    }
    if (!this.playing) return;
    this.stopTimer = this.timer.start(() => this.tick(), SCHEDULER_PERIOD_MS);
  }

  pause(): void {
    if (!this.playing) return;
    this.anchorPos = this.rawPosition();
    this.previous = undefined;
    this.playing = false;
    this.stopTimer?.();
    this.stopTimer = undefined;
    this.silence();
  }

  /** Moves to a piece time, clamped to the piece; a position that is not a number is ignored. */
  seek(seconds: PieceSeconds): void {
    if (Number.isNaN(seconds)) return;
    const wasPlaying = this.playing;
    this.pause();
    this.anchorPos = clamp(seconds, 0, this.duration);
    if (wasPlaying) void this.play();
  }

  /** Tempo factor, clamped to 0.25–2; a rate that is not a number is ignored. */
  setRate(rate: number): void {
    if (Number.isNaN(rate)) return;
    const r = clamp(rate, MIN_RATE, MAX_RATE);
    if (r === this.rate) return;
    const wasPlaying = this.playing;
    this.pause();
    this.rate = r;
    if (wasPlaying) void this.play();
  }

  /** Sets the loop; a range that is not finite with end after start clears it. */
  setLoop(range: LoopRange | null | undefined): void {
    this.loop =
      range && Number.isFinite(range.start) && Number.isFinite(range.end) && range.end > range.start
        ? { start: range.start, end: range.end }
        : undefined;
    if (this.loop === undefined) return;
    const at = this.position;
    if (at < this.loop.start || at >= this.loop.end) this.seek(this.loop.start);
  }

  setMuted(hand: HandLetter, on: boolean): void {
    this.muted[hand] = on;
    if (on) this.silence(hand);
  }

  setReeds(hand: HandLetter, reeds: readonly Reed[] | null | undefined): void {
    this.reedOverride[hand] = reeds ?? undefined;
  }

  /** Resumes the audio output; answers whether it is running. */
  async wake(ms = WAKE_WAIT_MS): Promise<boolean> {
    const state = this.outputState();
    if (state === 'running') return true;
    if (state === 'closed') return false;
    let waited: ReturnType<typeof setTimeout> | undefined;
    const resumed = (this.ctx.resume?.() ?? Promise.resolve()).catch(() => undefined);
    await Promise.race([resumed, new Promise<void>((done) => (waited = setTimeout(done, ms)))]);
    clearTimeout(waited);
    return this.outputState() === 'running';
  }

  async close(): Promise<void> {
    this.pause();
    this.closed = true;
    globalThis.document?.removeEventListener('visibilitychange', this.onVisibility);
    try {
      await this.ctx.close?.();
    } catch {
      // Already closed, or refused: the engine is done either way.
    }
  }

  /** The engine's output (clicks included), for a recorder's tap in the same audio graph. */
  get outputTap(): AudioNode {
    return this.output;
  }

  /** The engine's output (clicks included) as a stream, for recording. */
  audioStream(): MediaStream {
    if (this.recording === undefined) {
      if (this.ctx.createMediaStreamDestination === undefined) {
        throw new Error('this audio output offers no stream');
      }
      this.recording = this.ctx.createMediaStreamDestination();
      this.output.connect(this.recording);
    }
    return this.recording.stream;
  }

  private outputState(): AudioContextState {
    return this.closed ? 'closed' : this.ctx.state;
  }

  private heardTime(): ClockSeconds {
    const ctx = this.ctx;
    this.heard = heardTimeEstimate(
      {
        now: ctx.currentTime,
        outputLatency: ctx.outputLatency,
        baseLatency: ctx.baseLatency,
        timestamp: ctx.getOutputTimestamp?.(),
        wallNow: performance.now(),
      },
      this.heard,
    );
    return this.heard;
  }

  private toCtx(pos: PieceSeconds): ClockSeconds {
    return this.anchorCtx + (pos - this.anchorPos) / this.rate;
  }

  private positionAt(clock: ClockSeconds): PieceSeconds {
    if (clock >= this.anchorCtx) return this.anchorPos + (clock - this.anchorCtx) * this.rate;
    // Before the anchor: the tail of the pass before a loop wrap, or the count-in.
    if (this.previous !== undefined) return this.previous.pos + (clock - this.previous.ctx) * this.rate;
    return this.anchorPos;
  }

  private rawPosition(): PieceSeconds {
    return this.positionAt(this.ctx.currentTime);
  }

  private restartCursors(): void {
    const from = this.anchorPos;
    // A press still sounding at the start position is played from there.
    const i = this.notes.findIndex((p) => p.end > from);
    this.nextIndex = i === -1 ? this.notes.length : i;
    const k = this.clicks.findIndex((b) => b.time >= from - 1e-6);
    this.nextClick = k === -1 ? this.clicks.length : k;
  }

  private tick(): void {
    if (!this.playing) return;
    const t = this.ctx.currentTime;
    this.widenLookAhead(t);
    this.dropPastClicks(t);
    this.schedule(t);
    const loop = this.loop;
    if (loop !== undefined && this.anchorPos + (t + this.lookAhead - this.anchorCtx) * this.rate >= loop.end) {
      // Continue from the clock time at which the loop end is reached.
      this.previous = { pos: this.anchorPos, ctx: this.anchorCtx };
      this.anchorCtx = this.toCtx(loop.end);
      this.dueFrom = Math.max(this.dueFrom, this.anchorCtx);
      this.anchorPos = loop.start;
      this.restartCursors();
      this.schedule(t);
    }
    if (this.previous !== undefined && t >= this.anchorCtx) this.previous = undefined;
    const v = curveValue(this.curve, Math.max(0, this.rawPosition()), DEFAULT_EXPRESSION);
    this.expression.gain.setTargetAtTime(v * v, t, EXPRESSION_TIME_CONSTANT);
    if (loop === undefined && this.rawPosition() >= this.duration + END_MARGIN) {
      this.pause();
      this.anchorPos = this.duration;
      this.onEnded?.();
    }
  }

  /**
   * A page shown again draws everything afresh and has been seen to take up no tick for
   * longer than the look-ahead then: it looks as far ahead as after a start, at once.
   */
  private readonly onVisibility = (): void => {
    if (document.visibilityState !== 'visible' || !this.playing) return;
    this.expectBusyPage();
    this.tick();
  };

  /** Looks ahead far enough for the ticks the page is about to hold back. */
  private expectBusyPage(): void {
    this.longestGap = Math.max(this.longestGap, this.timer.startGap ?? 0);
  }

  /** Widens the look-ahead to cover twice the longest recent gap between ticks. */
  private widenLookAhead(t: ClockSeconds): void {
    if (this.lastTick !== undefined) {
      const gap = t - this.lastTick;
      this.longestGap = Math.max(gap, this.longestGap - gap * GAP_DECAY);
    }
    this.lastTick = t;
    this.lookAhead = clamp(GAP_COVER * this.longestGap, LOOK_AHEAD, MAX_LOOK_AHEAD);
  }

  /**
   * Hands over what starts within the look-ahead. With a widened look-ahead, what starts
   * within the usual one goes first: making many voices takes time, during which the clock
   * moves on towards the nearest.
   */
  private schedule(t: ClockSeconds): void {
    this.scheduleWithin(t, LOOK_AHEAD);
    if (this.lookAhead > LOOK_AHEAD) this.scheduleWithin(t, this.lookAhead);
  }

  private scheduleWithin(t: ClockSeconds, lookAhead: ClockSeconds): void {
    const loopEnd = this.loop?.end ?? Infinity;
    const horizon = Math.min(loopEnd, this.anchorPos + (t + lookAhead - this.anchorCtx) * this.rate);
    // A click is one oscillator, a press may be many voices: the clicks go first. The clock
    // moves on while sounds are made, so each is judged late or lost at its own handover.
    while (this.nextClick < this.clicks.length) {
      const beat = this.clicks[this.nextClick]!;
      if (!(beat.time < horizon)) break;
      this.nextClick++;
      const at = this.toCtx(beat.time);
      if (!this.metronome) continue;
      const counted = at >= this.dueFrom;
      const now = this.ctx.currentTime;
      if (this.missesStart(counted, at, now)) return;
      if (at < now - LATE_CLICK) {
        if (counted) this.overdueCount.lost++;
        continue;
      }
      this.addClick(Math.max(at, now), beat.accent);
      if (counted && at < this.ctx.currentTime) this.overdueCount.late++;
    }
    while (this.nextIndex < this.notes.length) {
      const press = this.notes[this.nextIndex]!;
      if (!(press.start < horizon)) break;
      this.nextIndex++;
      // A muted hand's press is dropped for good, not kept for an unmute.
      if (this.muted[press.hand]) continue;
      const stop = this.toCtx(Math.min(press.end, loopEnd));
      const due = this.toCtx(press.start);
      const reeds = this.reedOverride[press.hand] ?? press.reeds ?? DEFAULT_REEDS;
      const counted = due >= this.dueFrom;
      const now = this.ctx.currentTime;
      if (this.missesStart(counted, due, now)) return;
      if (stop <= now) {
        if (counted) this.overdueCount.lost += press.pitches.length * reeds.length;
        continue;
      }
      const begin = Math.max(due, now);
      const level = (press.gain ?? 1) / Math.sqrt(reeds.length);
      for (const pitch of press.pitches) {
        for (const reed of reeds) {
          this.startVoice({
            hand: press.hand,
            note: pitch + reed.offset,
            when: begin,
            end: stop,
            detune: reed.detune ?? 0,
            level,
          });
          if (counted && due < this.ctx.currentTime) this.overdueCount.late++;
        }
      }
    }
  }

  /** Whether a sound due at `at` is too near to be made in time on the first tick of a start that can be made again. */
  private missesStart(counted: boolean, at: ClockSeconds, now: ClockSeconds): boolean {
    if (this.startOpen && counted && at < now + START_MARGIN) this.startMissed = true;
    return this.startMissed;
  }

  private startVoice(note: Omit<VoiceRequest, 'ended'>): void {
    const request: VoiceRequest = { ...note, ended: (voice) => this.voices.delete(voice) };
    const voice = this.sampler
      ? this.sampler.start(this.ctx, this.expression, request)
      : synthVoice(this.ctx, this.expression, request);
    this.voices.add(voice);
  }

  /**
   * The output makes an oscillator's wave tables when the first of its shape is made, which
   * has taken 30–60 ms here: long enough to make the sounds handed over after the first
   * click late. Making one of each shape early keeps that cost out of the first start.
   */
  private prepareWaves(): void {
    if (this.wavesReady) return;
    this.wavesReady = true;
    for (const shape of WAVE_SHAPES) this.ctx.createOscillator().type = shape;
  }

  private addClick(time: ClockSeconds, accented: boolean): void {
    const cancel = metronomeClick(this.ctx, this.output, time, accented);
    this.clickStops.set(cancel, Math.max(time, this.ctx.currentTime) + CLICK_RETAIN);
  }

  private dropPastClicks(t: ClockSeconds): void {
    for (const [cancel, until] of this.clickStops) if (until <= t) this.clickStops.delete(cancel);
  }

  /** Stops every voice (of one hand, when given) with its short fade; without a hand also the clicks. */
  private silence(hand?: HandLetter): void {
    if (hand === undefined) {
      for (const cancel of this.clickStops.keys()) cancel();
      this.clickStops.clear();
    }
    const now = this.ctx.currentTime;
    for (const voice of [...this.voices]) {
      if (hand !== undefined && voice.hand !== hand) continue;
      voice.stop(now);
      this.voices.delete(voice);
    }
  }
}
