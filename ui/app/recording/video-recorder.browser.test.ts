// The recorder on the web platform's real encoders, in Chromium: what one recording keeps
// to itself, what it drops, where it stops. The files themselves are checked in the
// program's own web view (host/tests/e2e/video.test.ts); here only where their sound ends.
import { ALL_FORMATS, BufferSource, Input } from 'mediabunny';
import { beforeAll, describe, expect, it } from 'vitest';
import { useAudioPage } from '../../testing/browser';

type Recorder = typeof import('./video-recorder');
type Sound = typeof import('./recording-audio');
type Frames = typeof import('./video-frames');
type Support = typeof import('./video-support');
type Files = typeof import('../testing/memory-video-file');
type Pacing = typeof import('../../views/stage/video-pacing');

const page = useAudioPage();

/** Where the picture and the sound of a video file end (s), as the muxer's own reader finds them; 0 for none. */
async function trackEnds(base64: string): Promise<{ picture: number; sound: number }> {
  const input = new Input({ source: new BufferSource(Buffer.from(base64, 'base64')), formats: ALL_FORMATS });
  try {
    return {
      picture: (await (await input.getPrimaryVideoTrack())?.computeDuration()) ?? 0,
      sound: (await (await input.getPrimaryAudioTrack())?.computeDuration()) ?? 0,
    };
  } finally {
    input.dispose();
  }
}

beforeAll(async () => {
  const found = await page.run(async ({ load }) => {
    const support = await load<Support>('/ui/app/recording/video-support.ts');
    return (await support.findVideoSupport())?.container ?? null;
  });
  expect(found, page.errors.join('\n')).not.toBeNull();
});

describe('a recording', () => {
  it('draws into its own target and leaves nothing active once stopped', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/recording/video-recorder.ts');
      const handover = await load<Frames>('/ui/app/recording/video-frames.ts');
      const { MemoryVideoFile } = await load<Files>('/ui/app/testing/memory-video-file.ts');
      const audio = new AudioContext();
      await audio.resume();
      const tone = new OscillatorNode(audio, { frequency: 440 });
      const level = new GainNode(audio, { gain: 0.3 });
      tone.connect(level);
      tone.start();
      const file = new MemoryVideoFile();
      const recording = recorder.startRecording('portrait', level, file);
      const target = handover.activeVideoFrame()!;
      const shape = {
        width: target.width,
        height: target.height,
        scale: target.scale,
        canvas: [target.canvas.width, target.canvas.height],
      };
      // The canvas starts out cleared to the background colour.
      const corner = Array.from(target.ctx.getImageData(0, 0, 1, 1).data);
      for (let i = 0; i < 10; i++) {
        target.ctx.fillStyle = `hsl(${i * 36} 80% 50%)`;
        target.ctx.fillRect(0, 0, target.canvas.width, target.canvas.height);
        // One frame in each step of the frame grid.
        handover.pushVideoFrame(target.canvas, target.start + i * (1000 / 30));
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
      handover.pushVideoFrame(target.canvas);
      await audio.close();
      return {
        shape,
        corner,
        same: again === stopping,
        size: video.size,
        written: file.bytes.length,
        sameFile: video.file === file,
        type: video.type,
        cut: video.cut,
        stats: recording.stats,
        activeAfter: handover.activeVideoFrame() ?? null,
      };
    });
    expect(got.shape).toEqual({ width: 540, height: 960, scale: 2, canvas: [1080, 1920] });
    expect(got.corner).toEqual([0x0d, 0x0b, 0x0a, 255]);
    expect(got.same).toBe(true);
    expect(got.size).toBeGreaterThan(1000);
    expect(got.written).toBeGreaterThanOrEqual(got.size);
    expect(got.sameFile).toBe(true);
    expect(got.type).toMatch(/^video\/(mp4|webm)/);
    expect(got.cut).toBe(false);
    // Each frame handed over is encoded or dropped; the steps after the last frame up to the
    // stop are missed, and the stop's own step holds the last picture once more.
    expect(got.stats.framesEncoded + got.stats.framesDropped - got.stats.framesMissed).toBe(11);
    // The sound reaches the end of the last frame, give or take the wait for its last block.
    expect(got.stats.lastAudioUs).toBeGreaterThan(got.stats.lastVideoUs);
    expect(got.activeAfter).toBeNull();
  });

  it('saves its sound up to the stop, though the page was too busy just before it to take the last of it', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/recording/video-recorder.ts');
      const handover = await load<Frames>('/ui/app/recording/video-frames.ts');
      const { MemoryVideoFile } = await load<Files>('/ui/app/testing/memory-video-file.ts');
      const audio = new AudioContext();
      await audio.resume();
      const tone = new OscillatorNode(audio, { frequency: 440 });
      tone.start();
      const file = new MemoryVideoFile();
      const recording = recorder.startRecording('landscape', tone, file);
      const target = handover.activeVideoFrame()!;
      handover.pushVideoFrame(target.canvas, target.start);
      await new Promise((done) => setTimeout(done, 300));
      // The sound of the last 0.3 s reaches the page only after the stop.
      for (const until = performance.now() + 300; performance.now() < until;);
      const stopped = (performance.now() - target.start) / 1000;
      const video = await recording.stop();
      await audio.close();
      return { stopped, file: file.base64(video.size) };
    });
    expect((await trackEnds(got.file)).sound).toBeGreaterThanOrEqual(got.stopped - 0.05);
  });

  it('ends its picture and its sound at the stop, though no frame came in the last 2 s before it', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/recording/video-recorder.ts');
      const handover = await load<Frames>('/ui/app/recording/video-frames.ts');
      const { MemoryVideoFile } = await load<Files>('/ui/app/testing/memory-video-file.ts');
      const audio = new AudioContext();
      await audio.resume();
      const tone = new OscillatorNode(audio, { frequency: 440 });
      tone.start();
      const file = new MemoryVideoFile();
      const recording = recorder.startRecording('landscape', tone, file);
      const target = handover.activeVideoFrame()!;
      const step = 1000 / 30;
      // A second of frames, one in each step of the frame grid.
      for (let slot = 0; slot < 30; slot++) {
        target.ctx.fillStyle = `hsl(${slot * 12} 80% 50%)`;
        target.ctx.fillRect(0, 0, target.canvas.width, target.canvas.height);
        handover.pushVideoFrame(target.canvas, target.start + slot * step);
        await new Promise((done) =>
          setTimeout(done, Math.max(0, target.start + (slot + 1) * step - performance.now())),
        );
      }
      // Then none for 2 s, as on a busy machine whose page composes no frames, or composes
      // them only for steps ever further behind while its encoder cannot keep up.
      await new Promise((done) => setTimeout(done, 2000));
      const stopped = (performance.now() - target.start) / 1000;
      const stopping = recording.stop();
      const stoppedBy = (performance.now() - target.start) / 1000;
      const video = await stopping;
      await audio.close();
      return { stopped, stoppedBy, file: file.base64(video.size) };
    });
    const step = 1 / 30;
    const ends = await trackEnds(got.file);
    // The last picture stands on to the stop's own grid step.
    expect(ends.picture).toBeGreaterThanOrEqual(got.stopped - step);
    expect(ends.picture).toBeLessThanOrEqual(got.stoppedBy + step);
    expect(ends.sound).toBeGreaterThanOrEqual(got.stopped - step);
  });

  it.each([
    { when: 'the page is busy as it starts', before: 0, after: 400, second: false },
    // The recording's first steps (its canvas, its encoders) can hold the page this long before the tap is taken.
    { when: 'its start kept the page busy before it took the tap', before: 300, after: 0, second: false },
    { when: 'another recording had the tap just before', before: 0, after: 0, second: true },
  ])('hears the notes from its first moment when its tap was readied, though $when', async (row) => {
    const loudest = await page.run(async ({ load }, { before, after, second }) => {
      const { RecordingAudio, readyRecordingTap } = await load<Sound>('/ui/app/recording/recording-audio.ts');
      const audio = new AudioContext();
      await audio.resume();
      const tone = new OscillatorNode(audio, { frequency: 440 });
      const level = new GainNode(audio, { gain: 0.3 });
      tone.connect(level);
      tone.start();
      await readyRecordingTap(level);
      const frames: { timestamp: number; data: Float32Array }[] = [];
      const failures: string[] = [];
      const fail = (error: unknown) => failures.push(String(error));
      if (second) {
        const first = new RecordingAudio({
          source: level,
          start: performance.now(),
          frameSize: 1024,
          frame: () => {},
          fail,
        });
        await new Promise((done) => setTimeout(done, 300));
        await first.stop(0.3);
      }
      const start = performance.now();
      for (const until = start + before; performance.now() < until;);
      const sound = new RecordingAudio({
        source: level,
        start,
        frameSize: 1024,
        frame: (frame) => frames.push(frame),
        fail,
      });
      // Next, the recording's first video frame can hold the page's thread this long.
      await Promise.resolve();
      for (const until = performance.now() + after; performance.now() < until;);
      await new Promise((done) => setTimeout(done, 300));
      // No picture was taken, and the page was busy just before the stop, so that the sound up
      // to it has yet to come: the sound still runs to the stop.
      for (const until = performance.now() + 200; performance.now() < until;);
      const stopped = (performance.now() - start) / 1000;
      await sound.stop(0);
      await audio.close();
      // The loudest sample of the recording's first 0.2 s.
      let most = 0;
      for (const frame of frames.filter(({ timestamp }) => timestamp < 200_000)) {
        for (const sample of frame.data) most = Math.max(most, Math.abs(sample));
      }
      const seconds = (frames.length * 1024) / 48_000;
      return { most, failures, toTheStop: seconds >= stopped - 0.05 || `${seconds} s of ${stopped} s` };
    }, row);
    expect(loudest).toEqual({ most: expect.closeTo(0.3, 1) as number, failures: [], toTheStop: true });
  });

  it('places its sound by the clock as it usually reads, though one reading was 0.3 s off', async () => {
    const got = await page.run(async ({ load }) => {
      const { RecordingAudio, heardClock, readyRecordingTap } = await load<Sound>(
        '/ui/app/recording/recording-audio.ts',
      );
      const audio = new AudioContext();
      await audio.resume();
      const tone = new OscillatorNode(audio, { frequency: 440 });
      const level = new GainNode(audio, { gain: 0 });
      tone.connect(level);
      tone.start();
      await readyRecordingTap(level);
      // A reading 0.3 s behind must still lie after the clock's start.
      while (audio.currentTime < 1) await new Promise((done) => setTimeout(done, 50));
      const start = performance.now();
      // Where a clock time falls on the recording's time line, by the median of ten readings.
      const readings: number[] = [];
      for (let i = 0; i < 10; i++) {
        readings.push((performance.now() - start) / 1000 - heardClock(audio));
        await new Promise((done) => setTimeout(done, 20));
      }
      const clockToRecording = readings.sort((a, b) => a - b)[5]!;
      // The recording's first reading of the clock is 0.3 s behind, as a busy output's can be
      // when it has just rendered far ahead.
      const stamp = audio.getOutputTimestamp.bind(audio);
      let read = 0;
      audio.getOutputTimestamp = () =>
        read++ === 0 ? { contextTime: audio.currentTime - 0.3, performanceTime: performance.now() } : stamp();
      const frames: { timestamp: number; data: Float32Array }[] = [];
      const failures: string[] = [];
      const sound = new RecordingAudio({
        source: level,
        start,
        frameSize: 1024,
        frame: (frame) => frames.push(frame),
        fail: (error) => failures.push(String(error)),
      });
      const onset = audio.currentTime + 0.8;
      level.gain.setValueAtTime(0.3, onset);
      await new Promise((done) => setTimeout(done, 1500));
      await sound.stop(0);
      await audio.close();
      const heard = frames
        .flatMap(({ timestamp, data }) => {
          const at = data.subarray(0, 1024).findIndex((sample) => Math.abs(sample) > 0.05);
          return at < 0 ? [] : [timestamp / 1e6 + at / 48_000];
        })
        .at(0);
      return { failures, off: heard === undefined ? null : heard - (onset + clockToRecording) };
    });
    expect(got.failures).toEqual([]);
    expect(Math.abs(got.off ?? Infinity)).toBeLessThan(0.05);
  });

  it('keeps everything its own while a second one starts', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/recording/video-recorder.ts');
      const handover = await load<Frames>('/ui/app/recording/video-frames.ts');
      const { MemoryVideoFile } = await load<Files>('/ui/app/testing/memory-video-file.ts');
      const first = recorder.startRecording('landscape', undefined, new MemoryVideoFile());
      const a = handover.activeVideoFrame()!;
      handover.pushVideoFrame(a.canvas);
      const second = recorder.startRecording('portrait', undefined, new MemoryVideoFile());
      const b = handover.activeVideoFrame()!;
      // The first recording still takes frames drawn into its own canvas.
      await new Promise((done) => setTimeout(done, 50));
      handover.pushVideoFrame(a.canvas);
      handover.pushVideoFrame(b.canvas);
      // Each stop adds a frame of its own where its step has none yet.
      const frames = [first.stats.framesEncoded, second.stats.framesEncoded];
      const firstVideo = await first.stop();
      const activeAfterFirst = handover.activeVideoFrame() === b;
      const secondVideo = await second.stop();
      return {
        distinct: a.canvas !== b.canvas,
        formats: [a.format, b.format],
        frames,
        sizes: [firstVideo.size, secondVideo.size],
        files: firstVideo.file !== secondVideo.file,
        activeAfterFirst,
        activeAfterBoth: handover.activeVideoFrame() ?? null,
      };
    });
    expect(got.distinct).toBe(true);
    expect(got.formats).toEqual(['landscape', 'portrait']);
    expect(got.frames).toEqual([2, 1]);
    expect(got.sizes.every((n) => n > 0)).toBe(true);
    expect(got.files).toBe(true);
    expect(got.activeAfterFirst).toBe(true);
    expect(got.activeAfterBoth).toBeNull();
  });

  it('drops frames rather than queueing them when the encoder falls behind', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/recording/video-recorder.ts');
      const handover = await load<Frames>('/ui/app/recording/video-frames.ts');
      const { MemoryVideoFile } = await load<Files>('/ui/app/testing/memory-video-file.ts');
      const recording = recorder.startRecording('landscape', undefined, new MemoryVideoFile());
      const target = handover.activeVideoFrame()!;
      // Twelve frames at once, in one step of the frame grid: the encoder cannot finish one
      // before the next comes.
      for (let i = 0; i < 12; i++) handover.pushVideoFrame(target.canvas, target.start);
      const stats = { ...recording.stats };
      await recording.stop();
      return { stats, limit: recorder.MAX_QUEUED_FRAMES };
    });
    expect(got.stats.framesEncoded + got.stats.framesDropped).toBe(12);
    expect(got.stats.framesDropped).toBeGreaterThan(0);
    expect(got.stats.framesMissed).toBe(0);
    expect(got.stats.longestQueue).toBeLessThanOrEqual(got.limit);
  });

  it('takes the frames of passed-over steps that come at once with a display frame after a stall', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/recording/video-recorder.ts');
      const handover = await load<Frames>('/ui/app/recording/video-frames.ts');
      const pacing = await load<Pacing>('/ui/views/stage/video-pacing.ts');
      const { MemoryVideoFile } = await load<Files>('/ui/app/testing/memory-video-file.ts');
      const recording = recorder.startRecording('landscape', undefined, new MemoryVideoFile());
      const target = handover.activeVideoFrame()!;
      const step = 1000 / 30;
      handover.pushVideoFrame(target.canvas, target.start + 1);
      await new Promise((done) => setTimeout(done, 100));
      // The display frame in the step after the passed-over ones, and before it, in the same
      // task, the frames composed for those steps at their starts.
      const late = pacing.VIDEO_FILL_LIMIT;
      for (let slot = 1; slot <= late; slot++) handover.pushVideoFrame(target.canvas, target.start + slot * step);
      handover.pushVideoFrame(target.canvas, target.start + (late + 1) * step + 5);
      const stats = { ...recording.stats };
      await recording.stop();
      return { stats, late };
    });
    expect(got.stats).toMatchObject({ framesEncoded: got.late + 2, framesDropped: 0, framesMissed: 0 });
  });

  it('counts the steps of the frame grid that no frame came in as dropped', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/recording/video-recorder.ts');
      const handover = await load<Frames>('/ui/app/recording/video-frames.ts');
      const { MemoryVideoFile } = await load<Files>('/ui/app/testing/memory-video-file.ts');
      const recording = recorder.startRecording('landscape', undefined, new MemoryVideoFile());
      const target = handover.activeVideoFrame()!;
      const step = 1000 / 30;
      // Frames in steps 0, 1 and 5: steps 2 to 4 had none.
      for (const slot of [0, 1, 5]) {
        handover.pushVideoFrame(target.canvas, target.start + slot * step + 1);
        await new Promise((done) => setTimeout(done, 50));
      }
      const stats = { ...recording.stats };
      // The stop comes after step 7 at the earliest, however fast the frames were taken.
      await new Promise((done) => setTimeout(done, Math.max(0, target.start + 8 * step - performance.now())));
      await recording.stop();
      return { stats, after: { ...recording.stats }, stoppedAt: performance.now() - target.start };
    });
    expect(got.stats.framesMissed).toBe(3);
    expect(got.stats.framesEncoded + got.stats.framesDropped).toBe(6);
    // At the stop every whole step since the last frame is missed too, and the stop's own step
    // holds the last picture once more: each step up to the stop is a frame taken or dropped,
    // and none is counted twice.
    const counted = got.after.framesEncoded + got.after.framesDropped;
    expect(got.after.framesEncoded).toBe(4);
    expect(got.after.framesMissed).toBe(counted - 4);
    expect(counted).toBeGreaterThan(6);
    expect(counted).toBeLessThanOrEqual(Math.floor(got.stoppedAt / (1000 / 30)) + 1);
  });

  it('stamps each frame at its grid step, the first one too', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/recording/video-recorder.ts');
      const handover = await load<Frames>('/ui/app/recording/video-frames.ts');
      const { MemoryVideoFile } = await load<Files>('/ui/app/testing/memory-video-file.ts');
      const recording = recorder.startRecording('landscape', undefined, new MemoryVideoFile());
      const target = handover.activeVideoFrame()!;
      const step = 1000 / 30;
      // A first frame that came in step 3 is not the picture of the recording's start.
      const stamps: number[] = [];
      for (const slot of [3, 4, 7]) {
        handover.pushVideoFrame(target.canvas, target.start + slot * step + 5);
        stamps.push(recording.stats.lastVideoUs);
      }
      await recording.stop();
      return stamps;
    });
    expect(got).toEqual([100_000, 133_333, 233_333]);
  });

  it('ends where its file can take no more, says so, and keeps what was written', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/recording/video-recorder.ts');
      const handover = await load<Frames>('/ui/app/recording/video-frames.ts');
      const { MemoryVideoFile } = await load<Files>('/ui/app/testing/memory-video-file.ts');
      // Room for the file's head and some frames, not for everything.
      const file = new MemoryVideoFile(200_000);
      const recording = recorder.startRecording('landscape', undefined, file);
      let told = 0;
      recording.onLimit = () => told++;
      const target = handover.activeVideoFrame()!;
      const deadline = performance.now() + 20_000;
      for (let i = 0; handover.activeVideoFrame() === target && performance.now() < deadline; i++) {
        // Noise encodes large, so the room is filled soon.
        const noise = target.ctx.createImageData(target.canvas.width, 64);
        crypto.getRandomValues(noise.data.subarray(0, 65536));
        target.ctx.putImageData(noise, 0, (i * 64) % target.canvas.height);
        handover.pushVideoFrame(target.canvas);
        await new Promise((done) => setTimeout(done, 34));
      }
      const activeAtEnd = handover.activeVideoFrame() ?? null;
      const frames = recording.stats.framesEncoded;
      handover.pushVideoFrame(target.canvas);
      const video = await recording.stop();
      return {
        told,
        activeAtEnd,
        frames,
        framesAfter: recording.stats.framesEncoded,
        cut: video.cut,
        size: video.size,
        writes: file.writes,
      };
    });
    expect(got).toMatchObject({ told: 1, activeAtEnd: null, cut: true });
    expect(got.framesAfter).toBe(got.frames);
    expect(got.size).toBeGreaterThan(0);
    expect(got.size).toBeLessThanOrEqual(200_000);
    expect(got.writes).toBeGreaterThan(1);
  });

  it('fails at once, rather than ending cut short, when its file takes nothing at all, and lets the file go', async () => {
    const got = await page.run(async ({ load }) => {
      const recorder = await load<Recorder>('/ui/app/recording/video-recorder.ts');
      const handover = await load<Frames>('/ui/app/recording/video-frames.ts');
      const { MemoryVideoFile } = await load<Files>('/ui/app/testing/memory-video-file.ts');
      const file = new MemoryVideoFile(0);
      const recording = recorder.startRecording('landscape', undefined, file);
      let limits = 0;
      recording.onLimit = () => limits++;
      const failures: string[] = [];
      recording.onFail = (error) => failures.push(String(error));
      // Frames until the muxer's first write, which fails, while the recording still runs.
      const target = handover.activeVideoFrame()!;
      const deadline = performance.now() + 20_000;
      while (failures.length === 0 && performance.now() < deadline) {
        handover.pushVideoFrame(target.canvas);
        await new Promise((done) => setTimeout(done, 34));
      }
      const activeAfter = handover.activeVideoFrame() ?? null;
      await recording.discard();
      return { limits, failures, activeAfter, removed: file.removed };
    });
    expect(got).toEqual({
      limits: 0,
      failures: ['Error: failed to write the recording: No space left on device'],
      activeAfter: null,
      removed: true,
    });
  });
});
