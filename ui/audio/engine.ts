// Plays a loaded plan through the audio output. Two time bases meet here only:
// piece seconds (what the plan says) and the output's clock (what is sounded);
// piece time p is heard at clock time anchorCtx + (p − anchorPos) / rate. Every sound
// is handed to the audio clock ahead of time; the 25 ms timer only decides when to
// look ahead, never when anything sounds.
//
// Each tick first hands over what starts within the usual look-ahead, exactly as if that
// were all. Where the timer's ticks can be held back (the page's thread draws, or it is
// busy after a start) it then hands over, early, what starts further ahead, so that sounds
// due during a held-back tick are already with the audio clock. A change that would make
// those sounds differ (a mute, reeds, the metronome, the loop) withdraws the early ones
// not yet begun, and the next tick hands them over again as the change has made them;
// pausing (also by a seek or a rate change) silences them with the rest. So what is heard
// is what the usual look-ahead would give, only never late.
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
export const MAX_LOOK_AHEAD = 3;
/** … since the look-ahead covers twice the longest recent tick gap, or the gap the timer allows for; */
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

/** A walk through the piece: clock time `anchorCtx` plays piece time `anchorPos`; the next press and beat to hand over. */
interface Cursor {
  anchorCtx: ClockSeconds;
  anchorPos: PieceSeconds;
  nextIndex: number;
  nextClick: number;
}

/** Whether walk `a` has yet to reach where walk `b` is: an earlier pass, or a press or beat before b's in the same one. */
function isBehind(a: Cursor, b: Cursor): boolean {
  if (a.anchorCtx !== b.anchorCtx) return a.anchorCtx < b.anchorCtx;
  return a.nextIndex < b.nextIndex || a.nextClick < b.nextClick;
}

/** What was handed over early for one press or beat, until the tick that would hand it over reaches it. */
interface Early {
  readonly due: ClockSeconds;
  readonly hand: HandLetter | undefined;
  readonly voices: readonly Voice[];
  readonly cancel: (() => void) | undefined;
}

export class PlaybackEngine {
  /** True once the recordings are loaded; false when loading failed (synthesized voices play). */
  readonly ready: Promise<boolean>;
  /** Called when playing ends by itself. */
  onEnded: (() => void) | undefined = undefined;

  private readonly ctx: AudioOutput;
  private readonly expression: GainNode;
  private readonly output: DynamicsCompressorNode;
  private readonly timer: TickTimer;
  private notes: Press[] = [];
  private clicks: Beat[] = [];
  private clicking = false;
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
  /** What sounds: the walk of the usual look-ahead, and so the position's mapping. */
  private readonly cursor: Cursor = { anchorCtx: 0, anchorPos: 0, nextIndex: 0, nextClick: 0 };
  /** How far the early hand-over has walked; none when it starts again from `cursor`. */
  private ahead: Cursor | undefined = undefined;
  /** What was handed over early, by pass and press or beat, until `cursor` reaches it. */
  private readonly early = new Map<string, Early>();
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

  /** The plan's beats click while true. */
  get metronome(): boolean {
    return this.clicking;
  }

  set metronome(on: boolean) {
    if (on === this.clicking) return;
    this.clicking = on;
    this.withdraw((early) => early.hand === undefined);
  }

  /** Voices and clicks that came due between two ticks, counted over the engine's life. */
  get overdue(): Readonly<Overdue> {
    return { ...this.overdueCount };
  }

  /** Where the listener is, in piece seconds. */
  get position(): PieceSeconds {
    if (!this.playing) return this.cursor.anchorPos;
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
    this.cursor.anchorPos = 0;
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
    const cursor = this.cursor;
    if (cursor.anchorPos >= this.duration) cursor.anchorPos = this.loop?.start ?? 0;
    this.prepareWaves();
    const from = cursor.anchorPos;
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
      cursor.anchorPos = from;
      cursor.anchorCtx = start + counted * interval;
      this.dueFrom = cursor.anchorCtx;
      this.previous = undefined;
      this.heard = 0;
      this.lastTick = undefined;
      this.restartCursors(cursor);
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
    this.cursor.anchorPos = this.rawPosition();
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
    this.cursor.anchorPos = clamp(seconds, 0, this.duration);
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
    this.withdraw(() => true);
    if (this.loop === undefined) return;
    const at = this.position;
    if (at < this.loop.start || at >= this.loop.end) this.seek(this.loop.start);
  }

  setMuted(hand: HandLetter, on: boolean): void {
    this.muted[hand] = on;
    if (on) this.silence(hand);
    this.withdraw((early) => early.hand === hand);
  }

  setReeds(hand: HandLetter, reeds: readonly Reed[] | null | undefined): void {
    this.reedOverride[hand] = reeds ?? undefined;
    this.withdraw((early) => early.hand === hand);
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

  private toCtx(pos: PieceSeconds, cursor: Cursor = this.cursor): ClockSeconds {
    return cursor.anchorCtx + (pos - cursor.anchorPos) / this.rate;
  }

  private positionAt(clock: ClockSeconds): PieceSeconds {
    const { anchorCtx, anchorPos } = this.cursor;
    if (clock >= anchorCtx) return anchorPos + (clock - anchorCtx) * this.rate;
    // Before the anchor: the tail of the pass before a loop wrap, or the count-in.
    if (this.previous !== undefined) return this.previous.pos + (clock - this.previous.ctx) * this.rate;
    return anchorPos;
  }

  private rawPosition(): PieceSeconds {
    return this.positionAt(this.ctx.currentTime);
  }

  private restartCursors(cursor: Cursor): void {
    const from = cursor.anchorPos;
    // A press still sounding at the start position is played from there.
    const i = this.notes.findIndex((p) => p.end > from);
    cursor.nextIndex = i === -1 ? this.notes.length : i;
    const k = this.clicks.findIndex((b) => b.time >= from - 1e-6);
    cursor.nextClick = k === -1 ? this.clicks.length : k;
  }

  private tick(): void {
    if (!this.playing) return;
    const t = this.ctx.currentTime;
    const since = this.lastTick;
    const counted = { ...this.overdueCount };
    this.widenLookAhead(t);
    this.dropPastClicks(t);
    const cursor = this.cursor;
    this.walk(cursor, t, LOOK_AHEAD, false);
    this.sayOverdue(counted, since === undefined ? undefined : t - since);
    if (this.previous !== undefined && t >= cursor.anchorCtx) this.previous = undefined;
    const v = curveValue(this.curve, Math.max(0, this.rawPosition()), DEFAULT_EXPRESSION);
    this.expression.gain.setTargetAtTime(v * v, t, EXPRESSION_TIME_CONSTANT);
    if (this.loop === undefined && this.rawPosition() >= this.duration + END_MARGIN) {
      this.pause();
      cursor.anchorPos = this.duration;
      this.onEnded?.();
      return;
    }
    // A start about to be made again hands over nothing early.
    if (this.lookAhead > LOOK_AHEAD && !this.startMissed) {
      // After a stall the usual walk can pass the early one. It records nothing of what it
      // hands over, so the early walk goes on from where the usual one stopped.
      if (this.ahead === undefined || isBehind(this.ahead, cursor)) this.ahead = { ...cursor };
      this.walk(this.ahead, t, this.lookAhead, true);
    } else {
      // A walk left behind would hand over again what the usual walk has since handed over.
      this.ahead = undefined;
    }
  }

  /**
   * A page shown again draws everything afresh and has been seen to take up no tick for
   * longer than the look-ahead then: it looks ahead at once.
   */
  private readonly onVisibility = (): void => {
    if (document.visibilityState !== 'visible' || !this.playing) return;
    this.tick();
  };

  /**
   * Widens the look-ahead to cover twice the longest recent gap between ticks, or the gap
   * the timer's ticks may be held back by at any time, whichever is longer.
   */
  private widenLookAhead(t: ClockSeconds): void {
    if (this.lastTick !== undefined) {
      const gap = t - this.lastTick;
      this.longestGap = Math.max(gap, this.longestGap - gap * GAP_DECAY);
    }
    this.lastTick = t;
    const cover = Math.max(this.longestGap, this.timer.heldBack ?? 0);
    this.lookAhead = clamp(GAP_COVER * cover, LOOK_AHEAD, MAX_LOOK_AHEAD);
  }

  /**
   * One tick's walk of `cursor` up to `lookAhead` past `t`, across the loop's end when it
   * reaches it. The usual walk comes first: making many voices takes time, during which
   * the clock moves on towards the nearest; the early one follows it.
   */
  private walk(cursor: Cursor, t: ClockSeconds, lookAhead: ClockSeconds, early: boolean): void {
    this.scheduleWithin(cursor, t, lookAhead, early);
    const loop = this.loop;
    if (loop === undefined || cursor.anchorPos + (t + lookAhead - cursor.anchorCtx) * this.rate < loop.end) return;
    // Continue from the clock time at which the loop end is reached.
    if (!early) this.previous = { pos: cursor.anchorPos, ctx: cursor.anchorCtx };
    cursor.anchorCtx = this.toCtx(loop.end, cursor);
    cursor.anchorPos = loop.start;
    if (!early) this.dueFrom = Math.max(this.dueFrom, cursor.anchorCtx);
    this.restartCursors(cursor);
    this.scheduleWithin(cursor, t, lookAhead, early);
  }

  /**
   * Hands over what starts within the look-ahead along `cursor`. Early, it hands over only
   * what is not yet due and not handed over already, and records it by its pass and index;
   * the usual walk hands over only what was not handed over early.
   */
  private scheduleWithin(cursor: Cursor, t: ClockSeconds, lookAhead: ClockSeconds, early: boolean): void {
    const loopEnd = this.loop?.end ?? Infinity;
    const horizon = Math.min(loopEnd, cursor.anchorPos + (t + lookAhead - cursor.anchorCtx) * this.rate);
    const pass = cursor.anchorCtx;
    // A click is one oscillator, a press may be many voices: the clicks go first. The clock
    // moves on while sounds are made, so each is judged late or lost at its own handover.
    while (cursor.nextClick < this.clicks.length) {
      const beat = this.clicks[cursor.nextClick]!;
      if (!(beat.time < horizon)) break;
      const key = `${pass} b${cursor.nextClick++}`;
      const at = this.toCtx(beat.time, cursor);
      if (!this.metronome) continue;
      const now = this.ctx.currentTime;
      if (early) {
        if (at < now + START_MARGIN || this.early.has(key)) continue;
        const cancel = this.addClick(at, beat.accent);
        this.early.set(key, { due: at, hand: undefined, voices: [], cancel });
        continue;
      }
      if (this.early.delete(key)) continue;
      const counted = at >= this.dueFrom;
      if (this.missesStart(counted, at, now)) return;
      if (at < now - LATE_CLICK) {
        if (counted) this.overdueCount.lost++;
        continue;
      }
      this.addClick(Math.max(at, now), beat.accent);
      if (counted && at < this.ctx.currentTime) this.overdueCount.late++;
    }
    while (cursor.nextIndex < this.notes.length) {
      const press = this.notes[cursor.nextIndex]!;
      if (!(press.start < horizon)) break;
      const key = `${pass} p${cursor.nextIndex++}`;
      // A muted hand's press is dropped for good, not kept for an unmute.
      if (this.muted[press.hand]) continue;
      const stop = this.toCtx(Math.min(press.end, loopEnd), cursor);
      const due = this.toCtx(press.start, cursor);
      const reeds = this.reedOverride[press.hand] ?? press.reeds ?? DEFAULT_REEDS;
      const now = this.ctx.currentTime;
      if (early) {
        // A press carried over from before the pass begins at the tick that reaches the
        // pass, a time only the usual walk knows.
        if (press.start < cursor.anchorPos || due < now + START_MARGIN || this.early.has(key)) continue;
        const voices = this.startPress(press, reeds, due, stop);
        this.early.set(key, { due, hand: press.hand, voices, cancel: undefined });
        continue;
      }
      if (this.early.delete(key)) continue;
      const counted = due >= this.dueFrom;
      if (this.missesStart(counted, due, now)) return;
      if (stop <= now) {
        if (counted) this.overdueCount.lost += press.pitches.length * reeds.length;
        continue;
      }
      const voices = this.startPress(press, reeds, Math.max(due, now), stop);
      if (counted && due < this.ctx.currentTime) this.overdueCount.late += voices.length;
    }
  }

  /** A voice for each pitch of the press and each reed, in that order. */
  private startPress(press: Press, reeds: readonly Reed[], begin: ClockSeconds, stop: ClockSeconds): Voice[] {
    const level = (press.gain ?? 1) / Math.sqrt(reeds.length);
    const voices: Voice[] = [];
    for (const pitch of press.pitches) {
      for (const reed of reeds) {
        voices.push(
          this.startVoice({
            hand: press.hand,
            note: pitch + reed.offset,
            when: begin,
            end: stop,
            detune: reed.detune ?? 0,
            level,
          }),
        );
      }
    }
    return voices;
  }

  /**
   * Takes back what was handed over early and matches `which`, where it has not begun to
   * sound; the next tick hands it over again as things now stand. What has begun stays,
   * and the usual walk passes it over when it comes to it.
   */
  private withdraw(which: (early: Early) => boolean): void {
    this.ahead = undefined;
    const now = this.ctx.currentTime;
    for (const [key, early] of this.early) {
      if (early.due <= now || !which(early)) continue;
      this.early.delete(key);
      if (early.cancel) {
        early.cancel();
        this.clickStops.delete(early.cancel);
      }
      for (const voice of early.voices) {
        if (!this.voices.delete(voice)) continue;
        voice.stop(now);
      }
    }
  }

  /**
   * Says, once for the walk that found them, what came due while no tick came: a developer
   * sees it on the console (and the program's debug messages), the listener only hears it.
   */
  private sayOverdue(before: Overdue, gap: ClockSeconds | undefined): void {
    const late = this.overdueCount.late - before.late;
    const lost = this.overdueCount.lost - before.lost;
    if (late === 0 && lost === 0) return;
    const when = gap === undefined ? 'as playing started' : `after ${gap.toFixed(3)} s without a scheduler tick`;
    console.debug(`playback: ${late} sounds started late and ${lost} could no longer be heard, ${when}`);
  }

  /** Whether a sound due at `at` is too near to be made in time on the first tick of a start that can be made again. */
  private missesStart(counted: boolean, at: ClockSeconds, now: ClockSeconds): boolean {
    if (this.startOpen && counted && at < now + START_MARGIN) this.startMissed = true;
    return this.startMissed;
  }

  private startVoice(note: Omit<VoiceRequest, 'ended'>): Voice {
    const request: VoiceRequest = { ...note, ended: (voice) => this.voices.delete(voice) };
    const voice = this.sampler
      ? this.sampler.start(this.ctx, this.expression, request)
      : synthVoice(this.ctx, this.expression, request);
    this.voices.add(voice);
    return voice;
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

  private addClick(time: ClockSeconds, accented: boolean): () => void {
    const cancel = metronomeClick(this.ctx, this.output, time, accented);
    this.clickStops.set(cancel, Math.max(time, this.ctx.currentTime) + CLICK_RETAIN);
    return cancel;
  }

  private dropPastClicks(t: ClockSeconds): void {
    for (const [cancel, until] of this.clickStops) if (until <= t) this.clickStops.delete(cancel);
  }

  /** Stops every voice (of one hand, when given) with its short fade; without a hand also the clicks. */
  private silence(hand?: HandLetter): void {
    if (hand === undefined) {
      for (const cancel of this.clickStops.keys()) cancel();
      this.clickStops.clear();
      this.early.clear();
      this.ahead = undefined;
    }
    const now = this.ctx.currentTime;
    for (const voice of [...this.voices]) {
      if (hand !== undefined && voice.hand !== hand) continue;
      voice.stop(now);
      this.voices.delete(voice);
    }
  }
}
