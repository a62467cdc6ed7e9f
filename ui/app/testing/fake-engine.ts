// A playback engine for the shell's tests: it keeps the position and loop the way the real
// engine does, without audio, and records what the shell asked of it.
import type { LoopRange } from '../../audio/engine';
import type { Beat, CountIn, CurvePoint, Press } from '../../model/plan';
import type { HandLetter, Reed } from '../../model/types';
import type { ShellEngine } from '../shell';

export class FakeEngine implements ShellEngine {
  metronome = false;
  onEnded: (() => void) | undefined = undefined;
  /** What `wake` answers. */
  wakes = true;
  readonly ready: Promise<boolean>;
  readonly calls: string[] = [];
  readonly muted: Record<HandLetter, boolean> = { R: false, L: false };
  readonly reeds: Record<HandLetter, readonly Reed[] | null | undefined> = { R: undefined, L: undefined };
  loop: LoopRange | undefined = undefined;
  rate = 1;
  duration = 0;
  countIns: (CountIn | undefined)[] = [];
  closed = false;
  private at = 0;
  private playingNow = false;
  private markReady: (loaded: boolean) => void = () => undefined;

  constructor() {
    this.ready = new Promise((done) => (this.markReady = done));
  }

  finishLoading(loaded = true): void {
    this.markReady(loaded);
  }

  get isPlaying(): boolean {
    return this.playingNow;
  }

  get position(): number {
    return this.at;
  }

  /** Moves the playing position, as time passing would. */
  advanceTo(seconds: number): void {
    this.at = seconds;
  }

  /** The piece ends by itself. */
  end(): void {
    this.playingNow = false;
    this.onEnded?.();
  }

  load(presses: readonly Press[], _curve: readonly CurvePoint[], duration: number, _beats?: readonly Beat[]): void {
    this.calls.push(`load ${presses.length}`);
    this.playingNow = false;
    this.duration = duration;
    this.loop = undefined;
    this.at = 0;
  }

  async play(countIn?: CountIn): Promise<void> {
    this.calls.push('play');
    await this.wake();
    if (this.closed) return;
    this.countIns.push(countIn);
    this.playingNow = true;
  }

  pause(): void {
    this.calls.push('pause');
    this.playingNow = false;
  }

  seek(seconds: number): void {
    this.calls.push(`seek ${seconds}`);
    this.at = Math.min(this.duration, Math.max(0, seconds));
  }

  setRate(rate: number): void {
    this.rate = rate;
  }

  setLoop(range: LoopRange | null | undefined): void {
    this.loop = range ?? undefined;
    if (this.loop !== undefined && (this.at < this.loop.start || this.at >= this.loop.end)) this.at = this.loop.start;
  }

  setMuted(hand: HandLetter, on: boolean): void {
    this.muted[hand] = on;
  }

  setReeds(hand: HandLetter, reeds: readonly Reed[] | null | undefined): void {
    this.reeds[hand] = reeds;
  }

  async wake(): Promise<boolean> {
    return !this.closed && this.wakes;
  }

  async close(): Promise<void> {
    this.calls.push('close');
    this.closed = true;
    this.playingNow = false;
  }
}
