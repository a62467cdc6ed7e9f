// The recorder on the web platform's real encoders, in Chromium: what one recording keeps
// to itself, what it drops, where it stops. The files themselves are checked in the
// program's own web view (host/tests/e2e/video.test.ts).
import { beforeAll, describe, expect, it } from 'vitest';
import { useAudioPage } from '../audio/testing/browser';

type Recorder = typeof import('./video-recorder');
type Support = typeof import('./video-support');

const page = useAudioPage();

beforeAll(async () => {
  const found = await page.run(async ({ load }) => {
    const support = await load<Support>('/ui/app/video-support.ts');
    return (await support.findVideoSupport())?.container ?? null;
  });
  expect(found, page.errors.join('\n')).not.toBeNull();
});

describe('a recording', () => {
  it('draws into its own target and leaves nothing active once stopped', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/video-recorder.ts');
      const audio = new AudioContext();
      await audio.resume();
      const tone = new OscillatorNode(audio, { frequency: 440 });
      const level = new GainNode(audio, { gain: 0.3 });
      tone.connect(level);
      tone.start();
      const recording = recorder.startRecording('portrait', level);
      const target = recorder.activeVideoFrame()!;
      const shape = { width: target.width, height: target.height, scale: target.scale, canvas: [target.canvas.width, target.canvas.height] };
      // The canvas starts out cleared to the background colour.
      const corner = Array.from(target.ctx.getImageData(0, 0, 1, 1).data);
      for (let i = 0; i < 10; i++) {
        target.ctx.fillStyle = `hsl(${i * 36} 80% 50%)`;
        target.ctx.fillRect(0, 0, target.canvas.width, target.canvas.height);
        recorder.pushVideoFrame(target.canvas);
        await new Promise((done) => setTimeout(done, 40));
        // The output renders nothing for a while, as a busy machine's may: the picture goes
        // on by the wall clock, and the sound that follows must still be placed in time.
        if (i === 5) {
          await audio.suspend();
          await new Promise((done) => setTimeout(done, 1500));
          await audio.resume();
        }
      }
      // Stopped at once, as the player stops it when playing stops.
      const stopping = recording.stop();
      const again = recording.stop();
      const video = await stopping;
      recorder.pushVideoFrame(target.canvas);
      await audio.close();
      return {
        shape,
        corner,
        same: again === stopping,
        size: video.bytes.length,
        type: video.type,
        cut: video.cut,
        stats: recording.stats,
        activeAfter: recorder.activeVideoFrame() ?? null,
      };
    });
    expect(got.shape).toEqual({ width: 540, height: 960, scale: 2, canvas: [1080, 1920] });
    expect(got.corner).toEqual([0x0d, 0x0b, 0x0a, 255]);
    expect(got.same).toBe(true);
    expect(got.size).toBeGreaterThan(1000);
    expect(got.type).toMatch(/^video\/(mp4|webm)/);
    expect(got.cut).toBe(false);
    expect(got.stats.framesEncoded + got.stats.framesDropped).toBe(10);
    // The sound reaches the last frame, however far its clock fell behind the picture's.
    expect(got.stats.lastAudioUs).toBeGreaterThan(got.stats.lastVideoUs);
    expect(got.activeAfter).toBeNull();
  });

  it('keeps everything its own while a second one starts', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/video-recorder.ts');
      const first = recorder.startRecording('landscape', undefined);
      const a = recorder.activeVideoFrame()!;
      recorder.pushVideoFrame(a.canvas);
      const second = recorder.startRecording('portrait', undefined);
      const b = recorder.activeVideoFrame()!;
      // The first recording still takes frames drawn into its own canvas.
      await new Promise((done) => setTimeout(done, 50));
      recorder.pushVideoFrame(a.canvas);
      recorder.pushVideoFrame(b.canvas);
      const firstVideo = await first.stop();
      const activeAfterFirst = recorder.activeVideoFrame() === b;
      const secondVideo = await second.stop();
      return {
        distinct: a.canvas !== b.canvas,
        formats: [a.format, b.format],
        frames: [first.stats.framesEncoded, second.stats.framesEncoded],
        sizes: [firstVideo.bytes.length, secondVideo.bytes.length],
        activeAfterFirst,
        activeAfterBoth: recorder.activeVideoFrame() ?? null,
      };
    });
    expect(got.distinct).toBe(true);
    expect(got.formats).toEqual(['landscape', 'portrait']);
    expect(got.frames).toEqual([2, 1]);
    expect(got.sizes.every((n) => n > 0)).toBe(true);
    expect(got.activeAfterFirst).toBe(true);
    expect(got.activeAfterBoth).toBeNull();
  });

  it('drops frames rather than queueing them when the encoder falls behind', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/video-recorder.ts');
      const recording = recorder.startRecording('landscape', undefined);
      const target = recorder.activeVideoFrame()!;
      // Twelve frames at once: the encoder cannot finish one before the next comes.
      for (let i = 0; i < 12; i++) recorder.pushVideoFrame(target.canvas);
      const stats = { ...recording.stats };
      await recording.stop();
      return { stats, limit: recorder.MAX_QUEUED_FRAMES };
    });
    expect(got.stats.framesEncoded + got.stats.framesDropped).toBe(12);
    expect(got.stats.framesDropped).toBeGreaterThan(0);
    expect(got.stats.longestQueue).toBeLessThanOrEqual(got.limit);
  });

  it('stops taking frames at its memory limit and says so', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/video-recorder.ts');
      const recording = recorder.startRecording('landscape', undefined, { byteLimit: 1 });
      let told = 0;
      recording.onLimit = () => told++;
      const target = recorder.activeVideoFrame()!;
      recorder.pushVideoFrame(target.canvas);
      // Until the first encoded data arrives the recording is under its limit.
      const deadline = performance.now() + 20_000;
      while (recorder.activeVideoFrame() === target && performance.now() < deadline) {
        await new Promise((done) => setTimeout(done, 20));
      }
      const activeAtLimit = recorder.activeVideoFrame() ?? null;
      recorder.pushVideoFrame(target.canvas);
      const video = await recording.stop();
      return { told, activeAtLimit, frames: recording.stats.framesEncoded, cut: video.cut, size: video.bytes.length };
    });
    expect(got).toMatchObject({ told: 1, activeAtLimit: null, frames: 1, cut: true });
    expect(got.size).toBeGreaterThan(0);
  });
});
