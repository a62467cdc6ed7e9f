// A minimal stand-in for an audio context in Node: enough graph for the engine to
// build and schedule into, a clock the benchmark moves by hand, and a count of the
// sources that are sounding. It renders nothing.

class FakeParam {
  value = 0;
  setValueAtTime(): this {
    return this;
  }
  linearRampToValueAtTime(): this {
    return this;
  }
  exponentialRampToValueAtTime(): this {
    return this;
  }
  setTargetAtTime(): this {
    return this;
  }
  cancelScheduledValues(): this {
    return this;
  }
}

class FakeNode {
  connect<T>(target: T): T {
    return target;
  }
  disconnect(): void {}
}

class FakeSource extends FakeNode {
  onended: (() => void) | null = null;
  type = '';
  buffer: unknown = null;
  loop = false;
  loopStart = 0;
  loopEnd = 0;
  readonly frequency = new FakeParam();
  readonly detune = new FakeParam();
  readonly playbackRate = new FakeParam();
  stopAt = Infinity;

  constructor(private readonly owner: FakeAudioContext) {
    super();
  }

  start(): void {
    this.owner.live.add(this);
  }

  stop(time = 0): void {
    this.stopAt = Math.min(this.stopAt, Math.max(time, this.owner.currentTime));
  }
}

export class FakeAudioContext {
  currentTime = 0;
  readonly state = 'running';
  readonly sampleRate = 48000;
  readonly destination = new FakeNode();
  readonly live = new Set<FakeSource>();

  createGain(): { gain: FakeParam } & FakeNode {
    return Object.assign(new FakeNode(), { gain: new FakeParam() });
  }

  createDynamicsCompressor(): FakeNode {
    return new FakeNode();
  }

  createBiquadFilter(): FakeNode & { type: string; frequency: FakeParam; Q: FakeParam } {
    return Object.assign(new FakeNode(), { type: '', frequency: new FakeParam(), Q: new FakeParam() });
  }

  createOscillator(): FakeSource {
    return new FakeSource(this);
  }

  createBufferSource(): FakeSource {
    return new FakeSource(this);
  }

  decodeAudioData(): Promise<never> {
    return Promise.reject(new Error('no decoder here'));
  }

  resume(): Promise<void> {
    return Promise.resolve();
  }

  /** Moves the clock and ends the sources whose stop time has passed. */
  advance(to: number): void {
    this.currentTime = to;
    for (const source of this.live) {
      if (source.stopAt <= to) {
        this.live.delete(source);
        source.onended?.();
      }
    }
  }

  /** Sounding note voices: two sawtooth oscillators each (clicks are triangles). */
  liveVoices(): number {
    let oscillators = 0;
    for (const source of this.live) if (source.type === 'sawtooth') oscillators++;
    return oscillators / 2;
  }
}

type Factory = (ctx: FakeAudioContext) => object;

/** Node constructors (`new GainNode(ctx, options)`) that build the stand-in's nodes. */
export function installFakeNodeConstructors(): void {
  const kinds: Record<string, Factory> = {
    GainNode: (ctx) => ctx.createGain(),
    OscillatorNode: (ctx) => ctx.createOscillator(),
    AudioBufferSourceNode: (ctx) => ctx.createBufferSource(),
    BiquadFilterNode: (ctx) => ctx.createBiquadFilter(),
    DynamicsCompressorNode: (ctx) => ctx.createDynamicsCompressor(),
  };
  const scope = globalThis as Record<string, unknown>;
  for (const [name, make] of Object.entries(kinds)) {
    if (scope[name] !== undefined) continue;
    scope[name] = function FakeNodeConstructor(ctx: FakeAudioContext, options: Record<string, unknown> = {}) {
      const node = make(ctx) as Record<string, unknown>;
      for (const [key, value] of Object.entries(options)) {
        const member = node[key];
        if (member instanceof FakeParam) member.value = value as number;
        else node[key] = value;
      }
      return node;
    };
  }
}
