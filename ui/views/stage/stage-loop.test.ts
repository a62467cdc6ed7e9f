import { describe, expect, it } from 'vitest';
import type { VideoFrameTarget } from './video-target';
import type { Piece } from '../../model/documents';
import type { PlaybackPlan } from '../../model/plan';
import type { FramePart } from './stage-frame';
import type { FrameInput, StageLayout } from './stage-layout';
import { StageLoop, redrawKey, type LoopHost, type LoopProps } from './stage-loop';
import { plainLook } from '../testing/looks';

interface Composed {
  W: number;
  H: number;
  position: number;
  leftMode: string;
  input: FrameInput;
  video: boolean;
}

/** An animation clock that runs frames only when told, at the times it is given. */
class FakeClock {
  private next: ((now: number) => void) | undefined;
  private handles = 0;
  requested = 0;

  request(callback: (now: number) => void): number {
    this.next = callback;
    this.requested++;
    return ++this.handles;
  }

  cancel(handle: number): void {
    if (handle === this.handles) this.next = undefined;
  }

  frame(now: number): void {
    const callback = this.next;
    this.next = undefined;
    callback?.(now);
  }

  get pending(): boolean {
    return this.next !== undefined;
  }
}

function setUp(over: Partial<LoopProps> = {}) {
  const clock = new FakeClock();
  const composed: Composed[] = [];
  const reports: Array<[number, string]> = [];
  let position = 0;
  let size = { w: 800, h: 450 };
  let ratio = 1;
  let target: VideoFrameTarget | undefined;
  let pushed = 0;
  let room = 4;
  const pushedAt: number[] = [];
  const screen = {
    ratios: [] as number[],
    invalidated: 0,
    draw: (_parts: readonly FramePart[], ratio: number) => {
      screen.ratios.push(ratio);
    },
    invalidate: () => {
      screen.invalidated++;
    },
  };
  const doc = { instrument: { leftHand: { modes: [{ id: 'stradella' }, { id: 'free' }] } } } as unknown as Piece;
  const plan = { modes: [{ time: 2, mode: 'free' }] } as unknown as PlaybackPlan;
  let props: LoopProps = {
    doc,
    plan,
    transport: {
      get position() {
        return position;
      },
    },
    ...plainLook,
    staff: false,
    recordStaff: true,
    zoom: { x: 0.5, y: 0.5, w: 0.4 },
    onFrame: (p, mode) => reports.push([p, mode]),
    ...over,
  };
  const layout: StageLayout = {
    bottom: 0,
    staffH: 0,
    full: { x: 16, y: 16, w: 768, h: 418 },
    area: { x: 16, y: 16, w: 768, h: 418 },
    inst: { x: 200, y: 16, w: 400, h: 418 },
  };
  const host: LoopHost = {
    requestFrame: (callback) => clock.request(callback),
    cancelFrame: (handle) => clock.cancel(handle),
    size: () => size,
    pixelRatio: () => ratio,
    screen,
    activeVideoFrame: () => target,
    pushVideoFrame: (canvas, at) => {
      expect(canvas).toBe(target?.canvas);
      pushedAt.push(at);
      pushed++;
    },
    notationFor: () => ({}) as FrameInput['notation'],
    compose: (_context, W, H, p, leftMode, input) => composed.push({ W, H, position: p, leftMode, input, video: true }),
    parts: (W, H, p, leftMode, input) => {
      composed.push({ W, H, position: p, leftMode, input, video: false });
      return [];
    },
    layout: (_W, _H, input) => {
      expect(input.look.zoom).toBeUndefined();
      return layout;
    },
  };
  const loop = new StageLoop(host, () => props);
  return {
    clock,
    loop,
    composed,
    reports,
    screen,
    seek: (p: number) => (position = p),
    resize: (w: number, h: number) => (size = { w, h }),
    setRatio: (r: number) => (ratio = r),
    change: (patch: Partial<LoopProps>) => (props = { ...props, ...patch }),
    record: (format: 'landscape' | 'portrait') => {
      const canvas = {} as HTMLCanvasElement;
      const ctx = { setTransform: () => undefined } as unknown as CanvasRenderingContext2D;
      target = {
        canvas,
        ctx,
        format,
        width: format === 'landscape' ? 960 : 540,
        height: format === 'landscape' ? 540 : 960,
        scale: 2,
        start: 0,
        room: () => room,
      };
    },
    stopRecording: () => (target = undefined),
    setRoom: (frames: number) => (room = frames),
    pushed: () => pushed,
    pushedAt,
  };
}

/** Runs display frames `period` ms apart from `from` on; answers the time after the last. */
function run(clock: FakeClock, frames: number, period: number, from = period): number {
  let now = from;
  for (let i = 0; i < frames; i++, now += period) clock.frame(now);
  return now;
}

describe('the stage frame loop', () => {
  it('composes a paused screen once, and then once for each change', () => {
    const stage = setUp();
    stage.loop.start();
    let now = run(stage.clock, 10, 16.7);
    expect(stage.composed.length).toBe(1);
    // Every frame still reports the position and the left-hand mode.
    expect(stage.reports.length).toBe(10);
    expect(stage.reports[0]).toEqual([0, 'stradella']);

    stage.change({ labels: 'finger' });
    now = run(stage.clock, 5, 16.7, now);
    stage.resize(640, 360);
    now = run(stage.clock, 5, 16.7, now);
    stage.seek(3);
    now = run(stage.clock, 5, 16.7, now);
    expect(stage.composed.length).toBe(4);
    expect(stage.reports.at(-1)).toEqual([3, 'free']);

    stage.change({ caption: { title: 'Waltz', site: '' } });
    run(stage.clock, 3, 16.7, now);
    expect(stage.composed.length).toBe(5);
  });

  it('composes every frame while the position moves', () => {
    const stage = setUp();
    stage.loop.start();
    for (let i = 1; i <= 20; i++) {
      stage.seek(i / 60);
      stage.clock.frame(i * 16.7);
    }
    expect(stage.composed.length).toBe(20);
  });

  it('draws the screen at the pixel ratio and lays it out in CSS pixels', () => {
    const stage = setUp();
    stage.setRatio(2);
    stage.resize(801, 450.4);
    stage.loop.start();
    stage.clock.frame(16.7);
    expect(stage.screen.ratios).toEqual([2]);
    expect(stage.composed[0]).toMatchObject({ W: 801, H: 450.4, video: false });
    expect(stage.composed[0]!.input).toMatchObject({ compact: false, link: false });
    expect(stage.loop.lastLayout).toEqual({
      inst: { x: 200, y: 16, w: 400, h: 418 },
      area: { x: 16, y: 16, w: 768, h: 418 },
    });
  });

  it('redraws after the font arrives, though nothing else changed', () => {
    const stage = setUp();
    stage.loop.start();
    const now = run(stage.clock, 3, 16.7);
    stage.loop.invalidate();
    run(stage.clock, 3, 16.7, now);
    expect(stage.composed.length).toBe(2);
    expect(stage.screen.invalidated).toBe(1);
  });

  it.each([
    // display rate, display frames between video frames
    [60, [2]],
    [30, [1]],
    [56, [1, 2]],
    [120, [4]],
    [144, [4, 5]],
  ])('at %s Hz composes a video frame every %j display frames, 30 a second', (hz, gaps) => {
    const stage = setUp();
    stage.record('landscape');
    stage.loop.start();
    const videoFrames: number[] = [];
    for (let i = 0; i < 2 * hz; i++) {
      const before = stage.pushed();
      stage.clock.frame((i * 1000) / hz);
      if (stage.pushed() > before) videoFrames.push(i);
    }
    expect(videoFrames.length).toBe(60);
    expect(new Set(videoFrames.slice(1).map((f, k) => f - videoFrames[k]!))).toEqual(new Set(gaps));
    expect(stage.composed.filter((c) => c.video).length).toBe(videoFrames.length);
    // Each frame is handed over with the time its grid step begins.
    expect(stage.pushedAt).toEqual(videoFrames.map((_, k) => k * (1000 / 30)));
  });

  it('composes the video frames of steps that a stalled display passed over, for their own times', () => {
    const stage = setUp();
    stage.record('landscape');
    stage.loop.start();
    // Playing at 100 % towards the left hand's change of mode at 2 s; no display frame from 34 ms
    // to 140 ms, so steps 2 and 3 had none.
    for (const now of [10, 17, 34, 140]) {
      stage.seek(1.95 + now / 1000);
      stage.clock.frame(now);
    }
    const step = 1000 / 30;
    expect(stage.pushedAt).toEqual([0, 1, 2, 3, 4].map((k) => k * step));
    const video = stage.composed.filter((c) => c.video);
    // Each at the position played at its time; the first has no display frame before it.
    expect(video.map((c) => c.position)).toEqual([
      1.96,
      ...stage.pushedAt.slice(1).map((at) => expect.closeTo(1.95 + at / 1000, 9)),
    ]);
    expect(video.map((c) => c.leftMode)).toEqual(['stradella', 'stradella', 'free', 'free', 'free']);
  });

  it('composes the steps of a longer stall afterwards, a few with each display frame, until it has caught up', () => {
    const stage = setUp();
    stage.record('landscape');
    stage.loop.start();
    // A display at 60 a second that stalls for 600 ms after its second frame, playing at 100 %.
    const times = [0, 17, ...Array.from({ length: 30 }, (_, i) => 617 + (i * 1000) / 60)];
    const perFrame: number[] = [];
    for (const now of times) {
      stage.seek(now / 1000);
      const before = stage.pushed();
      stage.clock.frame(now);
      perFrame.push(stage.pushed() - before);
    }
    const step = 1000 / 30;
    const last = Math.floor(times.at(-1)! / step);
    // Every step has its frame, in order, each at the position played at its time.
    expect(stage.pushedAt).toEqual(Array.from({ length: last + 1 }, (_, k) => k * step));
    const video = stage.composed.filter((c) => c.video);
    for (const [k, c] of video.entries()) expect(c.position).toBeCloseTo(stage.pushedAt[k]! / 1000, 9);
    // Never more than three with one display frame; the last ones take their own step's only.
    expect(Math.max(...perFrame)).toBe(3);
    expect(perFrame.slice(-6).every((n) => n <= 1)).toBe(true);
  });

  it('composes no more frames than the recording has room for, and the rest later', () => {
    const stage = setUp();
    stage.record('landscape');
    stage.loop.start();
    const step = 1000 / 30;
    // A stall to 140 ms owes steps 1 to 4; the encoder takes one, then none, then four.
    stage.clock.frame(0);
    stage.setRoom(1);
    stage.clock.frame(140);
    expect(stage.pushedAt).toEqual([0, step]);
    stage.setRoom(0);
    stage.clock.frame(157);
    expect(stage.pushed()).toBe(2);
    stage.setRoom(4);
    // Step 5 has begun: three of the four owed now, the fourth with the next display frame.
    stage.clock.frame(174);
    expect(stage.pushedAt).toEqual([0, 1, 2, 3, 4].map((k) => k * step));
    stage.clock.frame(191);
    expect(stage.pushedAt).toEqual([0, 1, 2, 3, 4, 5].map((k) => k * step));
  });

  it('composes video frames in half the canvas size with the record look, changed or not', () => {
    const stage = setUp();
    stage.record('portrait');
    stage.loop.start();
    // Display frames in steps 1 to 10; step 0's frame is composed with the first of them.
    run(stage.clock, 10, 33.4);
    const video = stage.composed.filter((c) => c.video);
    expect(video.length).toBe(11);
    expect(video[0]).toMatchObject({ W: 540, H: 960 });
    expect(video[0]!.input).toMatchObject({ compact: true, link: true });
    expect(video[0]!.input.look.staff).toBe(true);
    // The paused screen is still composed once.
    expect(stage.composed.filter((c) => !c.video).length).toBe(1);
    stage.stopRecording();
    run(stage.clock, 5, 33.4, 400);
    expect(stage.pushed()).toBe(11);
  });

  it('stops asking for frames when stopped', () => {
    const stage = setUp();
    stage.loop.start();
    stage.clock.frame(16.7);
    expect(stage.clock.pending).toBe(true);
    stage.loop.stop();
    expect(stage.clock.pending).toBe(false);
  });
});

describe('redrawKey', () => {
  it('joins what the frame shows, absent parts empty', () => {
    const look = {
      labels: 'note',
      octaves: 'scientific',
      names: 'german',
      chords: 'uk',
      chordNotes: 'single',
      view: 'player',
      hidden: { R: true, L: false },
      lanes: false,
      duplicates: true,
      staff: true,
      caption: undefined,
      zoom: undefined,
    } as const;
    expect(redrawKey(1.5, 800, 450, 2, look)).toBe(
      '1.5|800|450|2|note|scientific|german|uk|single|player|true|false|false|true|true|||||',
    );
    expect(
      redrawKey(1.5, 800, 450, 2, { ...look, caption: { title: 'A', site: 'b' }, zoom: { x: 0.1, y: 0.2, w: 0.3 } }),
    ).toBe('1.5|800|450|2|note|scientific|german|uk|single|player|true|false|false|true|true|A|b|0.1|0.2|0.3');
  });
});
