// The sampler, the synthesized voice and the click, rendered by Chromium's audio
// graph and measured from the rendered samples.
import { describe, expect, it } from 'vitest';
import type * as Analysis from './testing/analysis';
import { useAudioPage } from '../testing/browser';
import type * as SamplerModule from './sampler';

const page = useAudioPage();
const semitones = (n: number): number => 2 ** (n / 12);

describe('sampler with the shipped recordings', () => {
  it('plays each note from its zone at the transposing rate, looping between the loop points', async () => {
    // [note, detune, root of the expected recording]
    const cases: [number, number, number][] = [
      [60, 0, 60],
      [-5, 0, 60],
      [61, 0, 66],
      [66, 0, 66],
      [67, 0, 72],
      [73, 0, 78],
      [79, 0, 84],
      [85, 0, 90],
      [108, 0, 90],
      [112, 0, 90],
      [61, 2, 66],
    ];
    const made = await page.run(async ({ load }, cases) => {
      const { Sampler } = await load<typeof SamplerModule>('/ui/audio/sampler.ts');
      const ctx = new OfflineAudioContext(1, 2205, 22050);
      const sampler = await Sampler.load(ctx);
      const sources: AudioBufferSourceNode[] = [];
      const create = ctx.createBufferSource.bind(ctx);
      ctx.createBufferSource = () => {
        const node = create();
        sources.push(node);
        return node;
      };
      return cases.map(([note, detune]) => {
        sampler.start(ctx, ctx.destination, { hand: 'R', note, when: 0, end: 0.05, ended: () => undefined, detune });
        const node = sources[sources.length - 1];
        const zone = sampler.zones.find((z) => z.buffer === node?.buffer);
        return {
          root: zone?.root,
          rate: node?.playbackRate.value,
          loop: [node?.loop, node?.loopStart, node?.loopEnd],
          zoneLoop: [true, zone?.loopStart, zone?.loopEnd],
        };
      });
    }, cases);
    made.forEach((m, i) => {
      const [note, detune, root] = cases[i] ?? [0, 0, 0];
      expect(m.root, `note ${note}`).toBe(root);
      expect(m.rate, `note ${note}`).toBeCloseTo(semitones(note - root) * 2 ** (detune / 1200), 5);
      expect(m.loop).toEqual(m.zoneLoop);
    });
  });

  it('sounds note 61 a fourth below the root-66 recording and keeps sounding past the recording length', async () => {
    const result = await page.run(async ({ load }) => {
      const { Sampler } = await load<typeof SamplerModule>('/ui/audio/sampler.ts');
      const { autocorrelationPitch, rmsOf } = await load<typeof Analysis>('/ui/audio/testing/analysis.ts');
      const rate = 22050;
      const render = async (note: number, seconds: number): Promise<Float32Array> => {
        const ctx = new OfflineAudioContext(1, seconds * rate, rate);
        const sampler = await Sampler.load(ctx);
        sampler.start(ctx, ctx.destination, { hand: 'R', note, when: 0, end: seconds, ended: () => undefined });
        return (await ctx.startRendering()).getChannelData(0);
      };
      const pitch = (s: Float32Array): number => autocorrelationPitch(s, rate, 0.4 * rate, 0.7 * rate, 150, 800);
      const root = await render(66, 1);
      const lower = await render(61, 1);
      // The root-90 recording lasts 1.126 s; held for 3 s it must loop.
      const high = await render(90, 3);
      return {
        rootPitch: pitch(root),
        lowerPitch: pitch(lower),
        early: rmsOf(high, 0.3 * rate, 0.9 * rate),
        late: rmsOf(high, 2.4 * rate, 2.9 * rate),
      };
    });
    expect(result.rootPitch).toBeGreaterThan(369.99 * 0.98);
    expect(result.rootPitch).toBeLessThan(369.99 * 1.02);
    expect(result.lowerPitch / result.rootPitch).toBeCloseTo(semitones(-5), 3);
    expect(result.late).toBeGreaterThan(0.3 * result.early);
  });

  it('fails the whole load on a missing or undecodable recording', async () => {
    const messages = await page.run(async ({ load }) => {
      const { Sampler, sampleZones } = await load<typeof SamplerModule>('/ui/audio/sampler.ts');
      const ctx = new OfflineAudioContext(1, 128, 22050);
      const attempt = (url: string): Promise<string> =>
        Sampler.load(
          ctx,
          sampleZones.map((z, i) => (i === 3 ? { ...z, url } : z)),
        ).then(
          () => 'loaded',
          (e: unknown) => (e instanceof Error ? e.message : String(e)),
        );
      return [await attempt('/assets/accordion-missing.flac'), await attempt('/ui/audio/sound-licence.md')];
    });
    expect(messages[0]).toBe('sample /assets/accordion-missing.flac: 404');
    expect(messages[1]).not.toBe('loaded');
  });
});

/**
 * Renders one sampler voice over a recording of constant 0.5 (rate 1 at its root),
 * so the output is half the envelope; returns the output at the probe times, the
 * largest value from `silentFrom` on and how often `ended` was called.
 */
interface EnvelopeCase {
  when: number;
  end: number;
  level?: number;
  /** Stop the voice at the first render quantum at or after this time. */
  stopAt?: number;
  probes: number[];
  silentFrom: number;
}

async function renderEnvelope(
  c: EnvelopeCase,
): Promise<{ values: number[]; stoppedAt: number; tail: number; ended: number }> {
  return page.run(async ({ load }, c) => {
    const { Sampler } = await load<typeof SamplerModule>('/ui/audio/sampler.ts');
    const { wavBytes, peakOf, renderInSteps } = await load<typeof Analysis>('/ui/audio/testing/analysis.ts');
    const rate = 48000;
    const url = URL.createObjectURL(
      new Blob([wavBytes(new Float32Array(rate).fill(0.5), rate)], { type: 'audio/wav' }),
    );
    const ctx = new OfflineAudioContext(1, rate, rate);
    const sampler = await Sampler.load(ctx, [
      { url, root: 60, low: 0, high: 127, loopStart: 0.2, loopEnd: 0.8, tune: 0 },
    ]);
    let ended = 0;
    const voice = sampler.start(ctx, ctx.destination, {
      hand: 'L',
      note: 60,
      when: c.when,
      end: c.end,
      ended: () => ended++,
      level: c.level ?? 1,
    });
    let stoppedAt = -1;
    const out = (
      await renderInSteps(ctx, c.stopAt === undefined ? [] : [c.stopAt], (t) => {
        stoppedAt = t;
        voice.stop(t);
      })
    ).getChannelData(0);
    const at = (t: number): number => out[Math.round((t < 0 ? stoppedAt - t : t) * rate)] ?? NaN;
    const silentFrom = c.silentFrom < 0 ? stoppedAt - c.silentFrom : c.silentFrom;
    // Let the ended event arrive, and a second one if there were one.
    for (const end = performance.now() + 20_000; ended === 0 && performance.now() < end;)
      await new Promise((resolve) => setTimeout(resolve, 10));
    await new Promise((resolve) => setTimeout(resolve, 50));
    return { values: c.probes.map(at), stoppedAt, tail: peakOf(out, silentFrom * rate, out.length), ended };
  }, c);
}

describe('sampler envelope', () => {
  const peak = 0.3; // 0.6 × the recording's 0.5
  // Negative probe times are offsets after the stop time.
  it.each<[string, EnvelopeCase, number[]]>([
    [
      'attack 0.01 s, hold, release 0.12 s',
      { when: 0.1, end: 0.4, probes: [0.09, 0.105, 0.11, 0.25, 0.4, 0.46, 0.5], silentFrom: 0.52 },
      [0, peak / 2, peak, peak, peak, peak / 2, peak / 6],
    ],
    [
      'a level of 1/√3',
      { when: 0.1, end: 0.4, level: 1 / Math.sqrt(3), probes: [0.25], silentFrom: 0.52 },
      [peak / Math.sqrt(3)],
    ],
    [
      'an end before the attack is over',
      { when: 0.1, end: 0.05, probes: [0.105, 0.11, 0.17, 0.22], silentFrom: 0.23 },
      [peak / 2, peak, peak / 2, peak / 12],
    ],
    [
      'a stop during the hold: 0.02 s fade',
      { when: 0.1, end: 0.9, stopAt: 0.3, probes: [0.25, -0.01, -0.019], silentFrom: -0.0205 },
      [peak, peak / 2, peak / 20],
    ],
  ])('%s', async (_, c, expected) => {
    const r = await renderEnvelope(c);
    r.values.forEach((v, i) => expect(v, `probe ${c.probes[i]}`).toBeCloseTo(expected[i] ?? NaN, 2));
    expect(r.tail).toBe(0);
    expect(r.ended).toBe(1);
  });

  it.each([
    ['its start is more than 0.03 s after the stop', 0.5],
    ['its start falls inside the stop fade', 0.21],
  ])('a voice stopped before it starts stays silent when %s', async (_, when) => {
    const r = await renderEnvelope({ when, end: 0.9, stopAt: 0.2, probes: [], silentFrom: 0 });
    expect(r.stoppedAt).toBeCloseTo(0.2, 2);
    expect(r.tail).toBe(0);
    expect(r.ended).toBe(1);
  });
});

describe('synthesized voice', () => {
  it('sounds the note and its detune at the voice level, with the short envelope', async () => {
    // [note, detune, expected Hz]
    const notes: [number, number, number][] = [
      [45, 0, 110],
      [69, 0, 440],
      [81, 0, 880],
      [69, 100, 440 * semitones(1)],
    ];
    const r = await page.run(async ({ load }, notes) => {
      const { synthVoice } = await load<typeof SamplerModule>('/ui/audio/sampler.ts');
      const { autocorrelationPitch, rmsOf, peakOf } = await load<typeof Analysis>('/ui/audio/testing/analysis.ts');
      const rate = 48000;
      const render = async (note: number, detune: number, level: number) => {
        const ctx = new OfflineAudioContext(1, 1.4 * rate, rate);
        let ended = 0;
        synthVoice(ctx, ctx.destination, { hand: 'R', note, when: 0.1, end: 1.1, ended: () => ended++, detune, level });
        const out = (await ctx.startRendering()).getChannelData(0);
        // Let the ended event arrive, and a second one if there were one.
        for (const end = performance.now() + 20_000; ended === 0 && performance.now() < end;)
          await new Promise((resolve) => setTimeout(resolve, 10));
        await new Promise((resolve) => setTimeout(resolve, 50));
        return { out, ended };
      };
      const pitches: number[] = [];
      for (const [note, detune] of notes) {
        pitches.push(autocorrelationPitch((await render(note, detune, 1)).out, rate, 0.3 * rate, 0.5 * rate, 60, 1500));
      }
      const full = await render(69, 0, 1);
      const half = await render(69, 0, 0.5);
      return {
        pitches,
        // One second spans about three beats of the ±6 cent pair.
        rms: rmsOf(full.out, 0.1 * rate, 1.1 * rate),
        halfRms: rmsOf(half.out, 0.1 * rate, 1.1 * rate),
        before: peakOf(full.out, 0, 0.1 * rate),
        attack: rmsOf(full.out, 0.1 * rate, 0.106 * rate) / rmsOf(full.out, 0.112 * rate, 0.118 * rate),
        release: rmsOf(full.out, 1.13 * rate, 1.16 * rate) / rmsOf(full.out, 1.07 * rate, 1.1 * rate),
        after: peakOf(full.out, 1.161 * rate, full.out.length),
        ended: full.ended,
      };
    }, notes);
    r.pitches.forEach((p, i) => expect(p / (notes[i]?.[2] ?? 0), `note ${String(notes[i])}`).toBeCloseTo(1, 2));
    // Two band-limited sawtooths of amplitude 1 at a peak gain of 0.09: about 0.07 RMS.
    expect(r.rms).toBeGreaterThan(0.06);
    expect(r.rms).toBeLessThan(0.08);
    expect(r.halfRms / r.rms).toBeCloseTo(0.5, 2);
    expect(r.before).toBe(0);
    expect(r.attack).toBeLessThan(0.5);
    expect(r.release).toBeLessThan(0.6);
    expect(r.after).toBe(0);
    expect(r.ended).toBe(1);
  });
});

describe('metronome click', () => {
  it.each([
    [true, 1760, 0.5],
    [false, 1320, 0.32],
  ])(
    'accented %s: %d Hz, peak %d after 2 ms, decaying to 0.001 at 50 ms, silent from 60 ms',
    async (accented, hz, top) => {
      const r = await page.run(async ({ load }, accented) => {
        const { metronomeClick } = await load<typeof SamplerModule>('/ui/audio/sampler.ts');
        const { zeroCrossingFrequency, peakOf } = await load<typeof Analysis>('/ui/audio/testing/analysis.ts');
        const rate = 48000;
        const ctx = new OfflineAudioContext(1, 0.3 * rate, rate);
        const t = 0.1;
        metronomeClick(ctx, ctx.destination, t, accented);
        const cancel = metronomeClick(ctx, ctx.destination, 0.2, !accented);
        cancel();
        const out = (await ctx.startRendering()).getChannelData(0);
        const span = (from: number, to: number): number => peakOf(out, (t + from) * rate, (t + to) * rate);
        return {
          frequency: zeroCrossingFrequency(out, rate, (t + 0.003) * rate, (t + 0.045) * rate),
          before: peakOf(out, 0, t * rate),
          peak: span(0.0015, 0.0025),
          middle: span(0.0255, 0.0265),
          end: span(0.049, 0.0505),
          after: span(0.0601, 0.2),
        };
      }, accented);
      expect(r.frequency / hz).toBeCloseTo(1, 2);
      expect(r.before).toBe(0);
      expect(r.peak).toBeGreaterThan(top * 0.9);
      expect(r.peak).toBeLessThanOrEqual(top * 1.001);
      // Halfway through the exponential decay the gain is √(peak × 0.001).
      expect(r.middle / Math.sqrt(top * 0.001)).toBeGreaterThan(0.85);
      expect(r.middle / Math.sqrt(top * 0.001)).toBeLessThan(1.15);
      expect(r.end).toBeLessThan(0.0015);
      // Nothing after 60 ms, the cancelled click included.
      expect(r.after).toBe(0);
    },
  );
});
