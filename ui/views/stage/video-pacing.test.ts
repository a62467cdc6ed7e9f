import { describe, expect, it } from 'vitest';
import {
  VIDEO_FILL_LIMIT,
  VIDEO_OWED_LIMIT,
  noVideoBacklog,
  positionBetween,
  videoFramePeriodMs,
  videoFramesDue,
  videoSlot,
  videoStepTime,
  type PositionReading,
  type VideoBacklog,
} from './video-pacing';

const step = videoFramePeriodMs;

/**
 * The video frames a recording that started at `start` takes from display frames at `times`,
 * with the position at each display frame given by `position` (playing at 100 % unless told),
 * and the display frame that took each.
 */
function taken(
  times: readonly number[],
  start: number,
  position: (t: number) => number = (t) => t / 1000,
): Array<PositionReading & { by: number }> {
  let backlog: VideoBacklog = noVideoBacklog;
  let before: PositionReading | undefined;
  let earlier: PositionReading | undefined;
  const took: Array<PositionReading & { by: number }> = [];
  for (const [by, at] of times.entries()) {
    const reading = { at, position: position(at) };
    const due = videoFramesDue({ reading, before, earlier }, start, backlog);
    [before, earlier] = [reading, before];
    backlog = due.backlog;
    took.push(...due.frames.map((frame) => ({ ...frame, by })));
  }
  return took;
}

/** How many of `frames` were composed for steps passed over: all but the last of each display frame's. */
function composedAfterwards(frames: ReadonlyArray<{ by: number }>): number {
  return frames.length - new Set(frames.map((f) => f.by)).size;
}

/** Display frames `1000 / hz` ms apart from `from` on, for `seconds`, each moved by `jitter(i)` ms. */
function display(hz: number, seconds: number, from = 0, jitter: (i: number) => number = () => 0): number[] {
  return Array.from({ length: Math.floor(seconds * hz) }, (_, i) => from + (i * 1000) / hz + jitter(i));
}

/** A repeatable jitter of up to ± `ms`. */
function jitter(ms: number): (i: number) => number {
  return (i) => ms * Math.sin(i * 12.9898 + 78.233 * Math.sin(i));
}

/** The grid steps of `frames`, and how many steps from the first to the last have none. */
function steps(frames: readonly PositionReading[], start: number): { slots: number[]; missing: number } {
  const slots = frames.map((f) => videoSlot(f.at, start));
  return { slots, missing: slots.at(-1)! - slots[0]! + 1 - new Set(slots).size };
}

describe('video frame pacing', () => {
  it.each([
    // display rate, recording's start, jitter (ms), frames composed for passed-over steps, steps missed
    [30, 0, 0, 0, 0],
    [56, 0, 0, 0, 0],
    [56, 5.3, 0, 0, 0],
    [60, 0, 0, 0, 0],
    [61.3, 11, 0, 0, 0],
    [120, 0, 0, 0, 0],
    [144, 2, 0, 0, 0],
    [240, 0, 0, 0, 0],
    // A display that comes unevenly: 56 a second never leaves a step empty; 31 a second, moved
    // by up to 8 ms, sometimes passes one over, and composes it when the frame before came on time.
    [56, 3, 6, 0, 0],
    [31, 0, 8, 24, 4],
    // A display slower than the video is behind: the steps it passes over are missed (but for
    // the second frame's, with no pace known yet). The display frames end in step 298.
    [24, 0, 0, 0, 299 - 240],
    [20, 0, 0, 0, 299 - 200],
    [15, 7, 0, 1, 299 - 150 - 1],
  ] as const)(
    'at %s display frames a second from %s ms, %s ms uneven, composes %s frames afterwards and misses %s in 10 s',
    (hz, start, shake, composed, missed) => {
      const times = display(hz, 10, start, jitter(shake));
      const took = taken(times, start);
      const { slots, missing } = steps(took, start);
      expect(missing).toBe(missed);
      expect(composedAfterwards(took)).toBe(composed);
      // Never two frames in one step; the last display frame's step has its frame.
      expect(new Set(slots).size).toBe(slots.length);
      expect(slots.at(-1)).toBe(videoSlot(times.at(-1)!, start));
      // Each frame stands at its step's start, never later than the display frame that took it.
      expect(took.map((f) => f.at)).toEqual(slots.map((slot) => videoStepTime(slot, start)));
      expect(took.every((f) => f.at <= times[f.by]! + 1e-9)).toBe(true);
    },
  );

  it.each([
    // display rate, display frames between video frames
    [60, [2]],
    [30, [1]],
    [56, [1, 2]],
    [144, [4, 5]],
  ])('at %s Hz takes a frame every %j display frames', (hz, gaps) => {
    const times = display(hz, 2);
    const took = taken(times, 0).map((f) => f.by);
    const seen = new Set(took.slice(1).map((index, k) => index - took[k]!));
    expect([...seen].sort()).toEqual(gaps);
  });

  it.each([
    // now, start, step
    [0, 0, 0],
    [33.3, 0, 0],
    [1000 / 30, 0, 1],
    [66.67, 0, 2],
    [1000, 0, 30],
    [1099.9, 100, 29],
    [1100, 100, 30],
    // A display frame stamped just before the recording began is its first step's.
    [95, 100, 0],
  ])('puts %s ms of a recording started at %s ms in step %s', (now, start, slot) => {
    expect(videoSlot(now, start)).toBe(slot);
  });

  it.each([0, 1, 2, 5, 20, 1800])('puts each step at its own start, %s steps in', (slot) => {
    expect(videoSlot(videoStepTime(slot, 123.4), 123.4)).toBe(slot);
  });

  it.each([
    // stall after the frame at 17 ms (ms), steps passed over, display frames from the stall's
    // end on that compose more than one frame, steps missed
    [40, 0, 0, 0],
    [60, 1, 1, 0],
    [90, 2, 1, 0],
    [125, 3, 1, 0],
    [600, 17, 7, 0],
    [1000, 29, 12, 0],
    // Beyond a second's steps owed the oldest are missed.
    [1500, 44, 12, 44 - (VIDEO_OWED_LIMIT - 1)],
  ])(
    'after a stall of %s ms, composes the %s steps passed over with %s display frames, missing %s',
    (stall, passed, spread, missed) => {
      expect([VIDEO_FILL_LIMIT, VIDEO_OWED_LIMIT]).toEqual([2, 30]);
      // A display at 60 a second, stalled once.
      const times = [0, 17, ...display(60, 2, 17 + stall)];
      const took = taken(times, 0);
      const { slots, missing } = steps(took, 0);
      expect(missing).toBe(missed);
      expect(videoSlot(17 + stall, 0) - 1).toBe(passed);
      // Each step composed once, in order, at its start, and at most three with one display frame.
      expect(slots).toEqual([...slots].sort((a, b) => a - b));
      expect(new Set(slots).size).toBe(slots.length);
      expect(took.map((f) => f.at)).toEqual(slots.map((slot) => videoStepTime(slot, 0)));
      const perFrame = new Map<number, number>();
      for (const f of took) perFrame.set(f.by, (perFrame.get(f.by) ?? 0) + 1);
      expect(Math.max(...perFrame.values())).toBeLessThanOrEqual(1 + VIDEO_FILL_LIMIT);
      expect([...perFrame].filter(([by, n]) => by >= 2 && n > 1).length).toBe(spread);
      // Caught up: the last display frame's step has its frame.
      expect(slots.at(-1)).toBe(videoSlot(times.at(-1)!, 0));
      // Each frame shows the position played at its own time, composed after that time.
      for (const f of took) {
        expect(f.position).toBeCloseTo(f.at / 1000, 9);
        expect(f.at).toBeLessThanOrEqual(times[f.by]! + 1e-9);
      }
    },
  );

  it('keeps the steps owed after a stall in order while the display comes on, a few with each frame', () => {
    // Frames at 0 and 17 ms, then none until 617 ms: steps 1 to 18 are due then.
    let backlog: VideoBacklog = noVideoBacklog;
    const read = (at: number) => ({ at, position: at / 1000 });
    const order: number[][] = [];
    const frames = [0, 17, 617, 634, 651];
    for (const [i, at] of frames.entries()) {
      const before = i > 0 ? read(frames[i - 1]!) : undefined;
      const earlier = i > 1 ? read(frames[i - 2]!) : undefined;
      const due = videoFramesDue({ reading: read(at), before, earlier }, 0, backlog);
      backlog = due.backlog;
      order.push(due.frames.map((f) => videoSlot(f.at, 0)));
    }
    expect(order).toEqual([[0], [], [1, 2, 3], [4, 5, 6], [7, 8, 9]]);
    expect(backlog.owed.map((f) => videoSlot(f.at, 0))).toEqual([10, 11, 12, 13, 14, 15, 16, 17, 18, 19]);
    expect(backlog.lastSlot).toBe(19);
  });

  it('composes each step at the position played at its start, between the display frames either side', () => {
    // Playing at 150 % from 10 s: display frames at 5 and 22 ms, then none until 110 ms.
    const took = taken([5, 22, 110], 0, (t) => 10 + (1.5 * t) / 1000);
    expect(took.map((f) => [f.at, f.by])).toEqual([
      [0, 0],
      [step, 2],
      [2 * step, 2],
      [3 * step, 2],
    ]);
    // Step 0 began before the first display frame, with none before it to place it by.
    expect(took[0]!.position).toBeCloseTo(10 + (1.5 * 5) / 1000, 9);
    for (const f of took.slice(1)) expect(f.position).toBeCloseTo(10 + (1.5 * f.at) / 1000, 9);
  });

  it.each([
    // the two display frames before the recording began (ms), the display frames after it
    ['a display keeping pace, 50 ms late', [-27, -10], [50], [0, 1]],
    ['a display slower than the video, 50 ms late', [-90, -40], [50], [0, 1]],
    ['a display slower than the video, 300 ms late', [-90, -40], [310], [0, 9]],
    ['a display stalled for 300 ms', [-27, -10], [310, 327, 344, 361], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]],
    [
      'a display stalled for a second, then keeping pace',
      [-27, -10],
      [1000, ...Array.from({ length: 14 }, (_, i) => 1017 + 17 * i)],
      // Step 0 and the last 29 steps of the stall's 30 owed: a second's.
      [0, ...Array.from({ length: 36 }, (_, i) => 2 + i)],
    ],
    [
      'a display stalled for two seconds, then keeping pace',
      [-27, -10],
      [2000, ...Array.from({ length: 14 }, (_, i) => 2017 + 17 * i)],
      [0, ...Array.from({ length: 36 }, (_, i) => 32 + i)],
    ],
  ] as const)("composes the recording's first frame for its start, after %s", (_, prior, times, expected) => {
    // Playing at 100 % from 4 s at the recording's start, its time 0, where its sound begins.
    const read = (at: number) => ({ at, position: 4 + at / 1000 });
    let [before, earlier] = [read(prior[1]), read(prior[0])];
    let backlog: VideoBacklog = noVideoBacklog;
    const took: PositionReading[] = [];
    for (const at of times) {
      const due = videoFramesDue({ reading: read(at), before, earlier }, 0, backlog);
      [before, earlier] = [read(at), before];
      backlog = due.backlog;
      took.push(...due.frames);
    }
    expect(took.map((f) => videoSlot(f.at, 0))).toEqual(expected);
    expect(backlog.owed).toEqual([]);
    for (const f of took) expect(f).toEqual({ at: videoStepTime(videoSlot(f.at, 0), 0), position: expect.any(Number) });
    // The picture at 0 is the one played then, placed between the display frames either side.
    expect(took[0]).toEqual({ at: 0, position: expect.closeTo(4, 9) });
  });

  it.each([
    // room the recording has, frames composed
    [0, []],
    [1, [0]],
    [2, [0, 1]],
    [3, [0, 1, 2]],
    [9, [0, 1, 2]],
  ])('with room for %s frames composes %j and keeps the rest owed', (room, slots) => {
    const reading = { at: 110, position: 0.11 };
    const { frames, backlog } = videoFramesDue(
      { reading, before: undefined, earlier: undefined },
      0,
      noVideoBacklog,
      room,
    );
    expect(frames.map((f) => videoSlot(f.at, 0))).toEqual(slots);
    expect(backlog.owed.map((f) => videoSlot(f.at, 0))).toEqual([0, 1, 2, 3].slice(slots.length));
    expect(backlog.lastSlot).toBe(3);
  });

  it('composes no frame for a step that has its frame already', () => {
    const before = { at: 290, position: 3.99 };
    expect(
      videoFramesDue({ reading: { at: 30, position: 4 }, before, earlier: undefined }, 0, { owed: [], lastSlot: 5 }),
    ).toEqual({ frames: [], backlog: { owed: [], lastSlot: 5 } });
  });
});

describe('the position between two display frames', () => {
  const before = { at: 1000, position: 20 };
  it.each([
    // what happened, the later reading, the time asked, the position
    ['played on at 100 %', { at: 1100, position: 20.1 }, 1050, 20.05],
    ['played on at 200 %', { at: 1100, position: 20.2 }, 1025, 20.05],
    ['played on at 25 %', { at: 1200, position: 20.05 }, 1100, 20.025],
    // The audio clock moved on in one step of 40 ms just before the later frame.
    ['played on while the clock moved unevenly', { at: 1020, position: 20.06 }, 1010, 20.03],
    ['stayed paused', { at: 1100, position: 20 }, 1050, 20],
    ['went back to a loop start', { at: 1100, position: 4 }, 1050, 20],
    ['was sought back', { at: 1100, position: 19.98 }, 1050, 20],
    ['was sought on a bar', { at: 1100, position: 22 }, 1050, 20],
    ['played on, a second later', { at: 2000, position: 21 }, 1500, 20.5],
  ])('while it %s', (_, after, time, position) => {
    expect(positionBetween(time, before, after)).toBeCloseTo(position, 9);
  });

  it('stays between the two readings', () => {
    const after = { at: 1100, position: 20.1 };
    expect(positionBetween(900, before, after)).toBe(20);
    expect(positionBetween(1200, before, after)).toBeCloseTo(20.1, 9);
    expect(positionBetween(1000, before, before)).toBe(20);
  });
});
