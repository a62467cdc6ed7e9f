import { describe, expect, it } from 'vitest';
import { builtInInstruments } from './builtins';
import type { Piece, Score, ScoreEvent } from './documents';
import { registersOf } from './instrument';
import { MAX_BEATS, buildPlan, buttonStatesAt, modeAt, nextBarTime, previousBarTime } from './plan';
import type { ButtonStates, HandModes, HiddenHands, PlaybackPlan } from './plan';
import { TempoMap } from './tempo';
import type { HandLetter } from './types';
import { demoDocuments } from '../../demo/arrange';
import { demos } from '../../demo/index';
import { pieceVersions } from './piece';
import { readPiece } from './reader';
import { pieceArchive } from './testing/archive';
import { pieceOf, press, randomPiece, seededRandom } from './testing/pieces';

const PPQ = 960;

// At 120 bpm and ppq 960 one tick is 1/1920 s.
const at120 = (tick: number): number => tick / 1920;

describe('presses', () => {
  // 100 bpm then 88 bpm from tick 23040 (14.4 s).
  const tempo = [
    { tick: 0, bpm: 100 },
    { tick: 23040, bpm: 88 },
  ];
  const slow = 60 / (88 * PPQ);
  const cases: Array<[string, ScoreEvent, number, number, number | undefined]> = [
    ['plain, before the change', press('R-r3-c7', 960, { dur: 960, pitches: [60] }), 0.6, 1.2, undefined],
    ['crossing the change', press('R-r3-c7', 22080, { dur: 1920, pitches: [60] }), 13.8, 14.4 + 960 * slow, undefined],
    [
      'staccato of 3 ticks sounds 1.5',
      press('R-r3-c7', 23040, { dur: 3, pitches: [60], articulations: ['staccato'] }),
      14.4,
      14.4 + 1.5 * slow,
      undefined,
    ],
    [
      'staccato of 1 tick sounds 1',
      press('R-r3-c7', 23040, { dur: 1, pitches: [60], articulations: ['staccato'] }),
      14.4,
      14.4 + slow,
      undefined,
    ],
    [
      'accent',
      press('R-r3-c7', 23040, { dur: 960, pitches: [60], articulations: ['accent'] }),
      14.4,
      14.4 + 960 * slow,
      1.4,
    ],
    [
      'accented staccato',
      press('R-r3-c7', 23040, { dur: 960, pitches: [60], articulations: ['staccato', 'accent'] }),
      14.4,
      14.4 + 480 * slow,
      1.4,
    ],
  ];
  it.each(cases)('%s', (_name, event, start, end, gain) => {
    const [got] = buildPlan(pieceOf({ tempo, events: [event] })).presses;
    expect(got!.start).toBeCloseTo(start, 9);
    expect(got!.end).toBeCloseTo(end, 9);
    expect(got!.gain).toBe(gain);
    expect(got!.pitches).toEqual(event.pitches);
    expect(got!.id).toBe(event.id);
  });

  it('keeps the event order and the longest press', () => {
    const plan = buildPlan(
      pieceOf({
        events: [
          press('R-r3-c7', 0, { dur: 960, pitches: [60] }),
          press('L-r2-c11', 0, { dur: 3840, pitches: [36, 48] }),
          press('R-r1-c7', 960, { dur: 480, pitches: [62] }),
        ],
      }),
    );
    expect(plan.presses.map((p) => p.button)).toEqual(['R-r3-c7', 'L-r2-c11', 'R-r1-c7']);
    expect(plan.maxPress).toBeCloseTo(2, 9);
  });
});

describe('registers and reeds', () => {
  const registers = {
    right: [
      { tick: 0, register: 'bandoneon' },
      { tick: 1920, register: 'master' },
      { tick: 3840, register: 'no-such-register' },
    ],
    left: [{ tick: 960, register: 'deep' }],
  };
  const plan = buildPlan(
    pieceOf({
      registers,
      events: [
        press('R-r3-c7', 1919, { dur: 1, pitches: [60] }),
        press('R-r3-c7', 1920, { dur: 1, pitches: [60] }),
        press('R-r3-c7', 3840, { dur: 1, pitches: [60] }),
        press('L-r2-c11', 0, { dur: 1, pitches: [36, 48] }),
        press('L-r2-c11', 960, { dur: 1, pitches: [36, 48] }),
      ],
    }),
  );
  it.each([
    [0, 'just before a change', [{ offset: -12 }, { offset: 0 }]],
    [1, 'on the tick of a change', [{ offset: -12 }, { offset: 0 }, { offset: 0, detune: 2 }, { offset: 12 }]],
    [2, 'an unknown id falls back to the first register', [{ offset: 0 }]],
    [3, 'left hand before its first change', [{ offset: 0 }]],
    [4, 'left hand after its change', [{ offset: -12 }, { offset: 0 }]],
  ])('press %i: %s', (index, _name, reeds) => {
    expect(plan.presses[index]!.reeds).toEqual(reeds);
  });

  it('answers registerAt in seconds', () => {
    expect(plan.registerAt('R', at120(1919))?.id).toBe('bandoneon');
    expect(plan.registerAt('R', at120(1920))?.id).toBe('master');
    expect(plan.registerAt('L', 0)?.id).toBe('full');
  });

  it('gives no reeds when the hand has no registers, and a missing registers record means first registers', () => {
    const instrument = builtInInstruments['piano-accordion']();
    instrument.registers = { right: [], left: instrument.registers!.left };
    const events = [
      press('R-k60', 0, { dur: 960, pitches: [60] }),
      press('L-r2-c10', 0, { dur: 960, pitches: [36, 48] }),
    ];
    const p = buildPlan(pieceOf({ events }, { instrument }));
    expect(p.presses[0]!.reeds).toBeUndefined();
    expect(p.registerAt('R', 0)).toBeUndefined();
    expect(p.presses[1]!.reeds).toEqual([{ offset: 0 }]);
  });
});

describe('fingers', () => {
  it.each<[string, ScoreEvent, boolean]>([
    ['bass with its default finger 3', press('L-r2-c11', 0, { dur: 960, pitches: [36, 48], finger: 3 }), true],
    ['bass with finger 2', press('L-r2-c11', 0, { dur: 960, pitches: [36, 48], finger: 2 }), false],
    ['counterbass with 4', press('L-r1-c11', 0, { dur: 960, pitches: [40, 52], finger: 4 }), true],
    ['left press without finger', press('L-r2-c11', 0, { dur: 960, pitches: [36, 48], finger: null }), true],
    ['free-bass note with a finger', press('L-r3-c10', 1920, { dur: 960, pitches: [54], finger: 2 }), false],
    ['right hand, any finger', press('R-r3-c7', 0, { dur: 960, pitches: [60], finger: 2 }), false],
    ['right hand without finger', press('R-r3-c7', 0, { dur: 960, pitches: [60], finger: null }), false],
  ])('%s: hidden %s', (_name, event, hidden) => {
    const leftMode = [
      { tick: 0, mode: 'ready' },
      { tick: 1920, mode: 'selective' },
    ];
    const [got] = buildPlan(pieceOf({ leftMode, events: [event] })).presses;
    expect(got!.fingerHidden).toBe(hidden);
    expect(got!.finger).toBe(event.finger);
  });
});

describe('duration, beats, curve and modes', () => {
  const events = [press('R-r3-c7', 0, { dur: 7680, pitches: [60] })]; // two 4/4 bars, 4 s at 120 bpm
  it.each([
    ['no lengthTicks', undefined, 4],
    ['lengthTicks shorter than the music', 3840, 4],
    ['lengthTicks longer than the music', 11520, 6],
  ])('%s', (_name, lengthTicks, duration) => {
    const plan = buildPlan(pieceOf({ events }, { lengthTicks }));
    expect(plan.duration).toBeCloseTo(duration, 9);
    expect(plan.beats).toHaveLength(duration * 2);
    expect(plan.beats.at(-1)!.time).toBeLessThan(duration);
  });

  it('accents every third beat in 3/4', () => {
    const plan = buildPlan(pieceOf({ timeSignatures: [{ tick: 0, num: 3, den: 4 }], events }));
    expect(plan.beats.map((b) => b.accent)).toEqual([true, false, false, true, false, false, true, false]);
  });

  it('counts accents from each signature, so a short bar is followed by an accent at the change', () => {
    const timeSignatures = [
      { tick: 0, num: 4, den: 4 },
      { tick: 5760, num: 3, den: 4 },
    ];
    const plan = buildPlan(pieceOf({ timeSignatures }, { lengthTicks: 8640 }));
    const accents = plan.beats.filter((b) => b.accent).map((b) => b.time * 1920);
    expect(accents).toEqual([0, 3840, 5760]);
    expect(plan.beats.map((b) => b.time * 1920)).toEqual([0, 960, 1920, 2880, 3840, 4800, 5760, 6720, 7680]);
  });

  it('copies the curve and the mode changes in seconds', () => {
    const plan = buildPlan(
      pieceOf({
        events,
        expression: [
          { tick: 0, value: 0.8, shape: 'step' },
          { tick: 1920, value: 0.42, shape: 'linear' },
        ],
        leftMode: [
          { tick: 0, mode: 'ready' },
          { tick: 3840, mode: 'selective' },
        ],
      }),
    );
    expect(plan.curve).toEqual([
      { time: 0, value: 0.8, shape: 'step' },
      { time: 1, value: 0.42, shape: 'linear' },
    ]);
    expect(plan.modes).toEqual([
      { time: 0, mode: 'ready' },
      { time: 2, mode: 'selective' },
    ]);
    expect(modeAt(plan, 1.999, 'x')).toBe('ready');
    expect(modeAt(plan, 2, 'x')).toBe('selective');
  });

  it('gives the default mode before the first change', () => {
    const plan = buildPlan(pieceOf({ events, leftMode: [{ tick: 1920, mode: 'selective' }] }));
    expect(modeAt(plan, 0.5, 'ready')).toBe('ready');
  });
});

describe('button states', () => {
  // All at 120 bpm: tick 1920 is 1 s.
  const plan = buildPlan(
    pieceOf({
      events: [
        press('R-r3-c7', 0, { dur: 1920, pitches: [60], finger: 2 }), // 0–1 s
        press('L-r2-c11', 0, { dur: 3840, pitches: [36, 48], finger: 3 }), // 0–2 s, default finger hidden
        press('R-r1-c6', 1920, { dur: 960, pitches: [59], finger: 3 }), // 1–1.5 s; R-r4-c7 sounds the same
        press('R-r3-c8', 2400, { dur: 960, pitches: [63], finger: 4 }), // 1.25–1.75 s
        press('R-r3-c8', 2880, { dur: 960, pitches: [63], finger: 5 }), // 1.5–2 s
        press('R-r2-c6', 3840, { dur: 960, pitches: [58], finger: 1 }), // 2–2.5 s; R-r5-c7 duplicates it
      ],
    }),
  );
  const shown = { R: false, L: false };
  const roundUpcoming = (key: string, value: unknown): unknown =>
    key === 'upcoming' && typeof value === 'number' ? Number(value.toFixed(9)) : value;
  const entries = (s: ButtonStates): object => ({ R: Object.fromEntries(s.R), L: Object.fromEntries(s.L) });

  it.each<[string, number, object]>([
    [
      'a press starting exactly now is active, one ending now is not',
      1,
      {
        R: {
          'R-r1-c6': { active: true, finger: 3, fingerHidden: false },
          'R-r3-c8': { upcoming: 0.75, finger: 4, fingerHidden: false },
          'R-r2-c6': { upcoming: 0, finger: 1, fingerHidden: false },
        },
        L: { 'L-r2-c11': { active: true, finger: 3, fingerHidden: true } },
      },
    ],
    [
      'the sooner of two presses of a button gives the upcoming value',
      0.5,
      {
        R: {
          'R-r3-c7': { active: true, finger: 2, fingerHidden: false },
          'R-r1-c6': { upcoming: 0.5, finger: 3, fingerHidden: false },
          'R-r3-c8': { upcoming: 0.25, finger: 4, fingerHidden: false },
        },
        L: { 'L-r2-c11': { active: true, finger: 3, fingerHidden: true } },
      },
    ],
    [
      'an active button ignores its own next press',
      1.3,
      {
        R: {
          'R-r1-c6': { active: true, finger: 3, fingerHidden: false },
          'R-r3-c8': { active: true, finger: 4, fingerHidden: false },
          'R-r2-c6': { upcoming: 0.3, finger: 1, fingerHidden: false },
        },
        L: { 'L-r2-c11': { active: true, finger: 3, fingerHidden: true } },
      },
    ],
    ['after the end nothing', 3, { R: {}, L: {} }],
  ])('%s (t = %s)', (_name, t, expected) => {
    const got = JSON.parse(JSON.stringify(entries(buttonStatesAt(plan, t, 1, shown)), roundUpcoming)) as object;
    // A value of exactly 0 shows nothing: the entries written with 0 must be absent.
    const want = JSON.parse(JSON.stringify(expected)) as { R: Record<string, { upcoming?: number }> };
    for (const [id, s] of Object.entries(want.R)) if (s.upcoming === 0) delete want.R[id];
    expect(got).toEqual(want);
  });

  it('hides a hidden hand', () => {
    const s = buttonStatesAt(plan, 0.5, 1, { R: true, L: false });
    expect(s.R.size).toBe(0);
    expect([...s.L.keys()]).toEqual(['L-r2-c11']);
  });

  it('marks duplicates only when modes are given', () => {
    expect([...buttonStatesAt(plan, 1.1, 1, shown).R.keys()]).not.toContain('R-r4-c7');
    const s = buttonStatesAt(plan, 1.1, 1, shown, { R: 'main', L: 'ready' });
    expect(s.R.get('R-r4-c7')).toEqual({ duplicate: true, finger: 3 });
    // The left hand's Stradella sounds are not single notes: no duplicates there.
    expect([...s.L.keys()]).toEqual(['L-r2-c11']);
  });

  it('lets a duplicate replace an upcoming state, never an active one', () => {
    const p = buildPlan(
      pieceOf({
        events: [
          press('R-r1-c6', 0, { dur: 1920, pitches: [59], finger: 3 }),
          press('R-r4-c7', 960, { dur: 1920, pitches: [59], finger: 4 }),
        ],
      }),
    );
    const modes = { R: 'main', L: 'ready' };
    expect(buttonStatesAt(p, 0.25, 1, shown, modes).R.get('R-r4-c7')).toEqual({ duplicate: true, finger: 3 });
    // Both sounding: each stays active.
    const both = buttonStatesAt(p, 0.75, 1, shown, modes).R;
    expect(both.get('R-r1-c6')).toMatchObject({ active: true, finger: 3 });
    expect(both.get('R-r4-c7')).toMatchObject({ active: true, finger: 4 });
  });

  it('gives no duplicates for a mode the hand lacks', () => {
    const s = buttonStatesAt(plan, 1.1, 1, shown, { R: 'no-such-mode', L: 'ready' });
    expect(s.R.has('R-r4-c7')).toBe(false);
    expect(plan.duplicatesOf('R', 'no-such-mode', 'R-r1-c6')).toEqual([]);
  });

  it('keeps one duplicate table per hand record and mode', () => {
    const instrument = builtInInstruments['button-accordion-b']();
    const a = buildPlan(pieceOf({}, { instrument }));
    const b = buildPlan(pieceOf({}, { instrument }));
    expect(a.duplicatesOf('R', 'main', 'R-r1-c6')).toEqual(['R-r4-c7']);
    expect(b.duplicatesOf('R', 'main', 'R-r1-c6')).toBe(a.duplicatesOf('R', 'main', 'R-r1-c6'));
    const other = buildPlan(pieceOf({}));
    expect(other.duplicatesOf('R', 'main', 'R-r1-c6')).not.toBe(a.duplicatesOf('R', 'main', 'R-r1-c6'));
  });
});

describe('count-in', () => {
  const sig = (tick: number, num: number, den: number) => ({ tick, num, den });
  it.each<[string, ReturnType<typeof sig>[], { bpm: number; tick: number }[], number, object]>([
    ['3/4 from the start', [sig(0, 3, 4)], [{ tick: 0, bpm: 120 }], 0, { beats: 3, barBeats: 3, interval: 0.5 }],
    [
      '1/4 pickup before 4/4',
      [sig(0, 1, 4), sig(960, 4, 4)],
      [{ tick: 0, bpm: 120 }],
      0,
      { beats: 7, barBeats: 4, interval: 0.5 },
    ],
    [
      'same piece from the start of bar 2',
      [sig(0, 1, 4), sig(960, 4, 4)],
      [{ tick: 0, bpm: 120 }],
      960,
      { beats: 4, barBeats: 4, interval: 0.5 },
    ],
    [
      'inside the pickup bar after tick 0',
      [sig(0, 1, 4), sig(960, 4, 4)],
      [{ tick: 0, bpm: 120 }],
      480,
      { beats: 1, barBeats: 1, interval: 0.5 },
    ],
    ['6/8 counts eighths', [sig(0, 6, 8)], [{ tick: 0, bpm: 120 }], 0, { beats: 6, barBeats: 6, interval: 0.25 }],
    [
      'a 2/4 bar before 6/8 is shorter, so a pickup: 6 + 2 eighths',
      [sig(0, 2, 4), sig(1920, 6, 8)],
      [{ tick: 0, bpm: 120 }],
      0,
      { beats: 8, barBeats: 6, interval: 0.25 },
    ],
    [
      'a longer first bar is no pickup',
      [sig(0, 4, 4), sig(3840, 3, 4)],
      [{ tick: 0, bpm: 120 }],
      0,
      { beats: 4, barBeats: 4, interval: 0.5 },
    ],
    [
      'a first bar as long as the next (2/4, then 4/8) is no pickup',
      [sig(0, 2, 4), sig(1920, 4, 8)],
      [{ tick: 0, bpm: 120 }],
      0,
      { beats: 2, barBeats: 2, interval: 0.5 },
    ],
    [
      '3/8 pickup before 4/4 adds a rounded 2.5 → 3 beats',
      [sig(0, 3, 8), sig(1440, 4, 4)],
      [{ tick: 0, bpm: 120 }],
      0,
      { beats: 7, barBeats: 4, interval: 0.5 },
    ],
    [
      'the pickup rule needs the next bar exactly one bar later',
      [sig(0, 1, 4), sig(1920, 4, 4)],
      [{ tick: 0, bpm: 120 }],
      0,
      { beats: 1, barBeats: 1, interval: 0.5 },
    ],
    [
      'interval follows the tempo at the position',
      [sig(0, 4, 4)],
      [
        { tick: 0, bpm: 120 },
        { tick: 3840, bpm: 60 },
      ],
      3840,
      { beats: 4, barBeats: 4, interval: 1 },
    ],
    [
      'mid-bar positions count a whole bar',
      [sig(0, 4, 4)],
      [{ tick: 0, bpm: 120 }],
      1000,
      { beats: 4, barBeats: 4, interval: 0.5 },
    ],
  ])('%s', (_name, timeSignatures, tempo, tick, expected) => {
    const plan = buildPlan(pieceOf({ timeSignatures, tempo }, { lengthTicks: 19200 }));
    const seconds = tick === 3840 && tempo.length > 1 ? 2 : at120(tick);
    const got = plan.countIn(seconds);
    expect({ ...got, interval: Number(got.interval.toFixed(9)) }).toEqual(expected);
  });
});

describe('bar stepping', () => {
  // 4/4 at 120 bpm: a bar lasts 2 s; ten bars.
  const plan: PlaybackPlan = buildPlan(pieceOf({}, { lengthTicks: 38400 }));
  it.each([
    ['0.3 s into bar 5 goes to bar 4', 8.3, 6],
    ['0.39 s into bar 5 goes to bar 4', 8.39, 6],
    ['0.3 s into bar 2 goes to bar 1', 2.3, 0],
    ['0.5 s into bar 5 stays in bar 5', 8.5, 8],
    ['anywhere in bar 1 gives 0', 0.2, 0],
    ['at 0', 0, 0],
    ['late in bar 1', 1.9, 0],
  ])('previous: %s', (_name, t, want) => {
    expect(previousBarTime(plan, t)).toBeCloseTo(want, 9);
  });
  it.each([
    ['from 0', 0, 2],
    ['mid bar 5', 9, 10],
    ['in the last bar gives the duration', 19, 20],
    ['at the duration', 20, 20],
  ])('next: %s', (_name, t, want) => {
    expect(nextBarTime(plan, t)).toBeCloseTo(want, 9);
  });

  it('stops at the duration when the last bar is incomplete', () => {
    const short = buildPlan(pieceOf({}, { lengthTicks: 37440 })); // 19.5 s
    expect(nextBarTime(short, 19)).toBeCloseTo(19.5, 9);
    expect(short.barBeat(19.5)).toEqual({ bar: 10, beat: 4 });
  });
});

describe('every bar start, in seconds and back', () => {
  const sig = (tick: number, num: number, den: number) => ({ tick, num, den });
  // Seconds are not whole ticks here: beats of a third of a second, tempo changes inside
  // bars, odd metres and signature changes before a bar is full.
  const maps: [string, Partial<Score>, number][] = [
    ['108 bpm, 4/4', { tempo: [{ tick: 0, bpm: 108 }] }, 16 * 3840],
    ['beats of a third of a second', { tempo: [{ tick: 0, bpm: 180 }] }, 40 * 3840],
    [
      'tempo changes inside bars',
      {
        tempo: [
          { tick: 0, bpm: 97 },
          { tick: 1000, bpm: 133 },
          { tick: 13_337, bpm: 71.3 },
          { tick: 40_001, bpm: 180 },
        ],
      },
      30 * 3840,
    ],
    ['7/8 at 113 bpm', { tempo: [{ tick: 0, bpm: 113 }], timeSignatures: [sig(0, 7, 8)] }, 50 * 3360],
    [
      '5/4, 3/16 and 11/8 changed mid-bar',
      {
        tempo: [
          { tick: 0, bpm: 144 },
          { tick: 7777, bpm: 61 },
        ],
        timeSignatures: [sig(0, 5, 4), sig(10_000, 3, 16), sig(17_000, 11, 8)],
      },
      60_000,
    ],
    [
      'ppq 480 scaled: 3/4 at 70 bpm',
      { ppq: 480, tempo: [{ tick: 0, bpm: 70 }], timeSignatures: [sig(0, 3, 4)] },
      64 * 1440,
    ],
  ];
  const demoVersions = demos.flatMap((source) =>
    pieceVersions(readPiece(pieceArchive(demoDocuments(source))).doc).map((version, i): [string, Piece] => [
      `${source.name} version ${i}`,
      version,
    ]),
  );
  const cases: [string, Piece][] = [
    ...maps.map(([name, score, length]): [string, Piece] => [name, pieceOf(score, { lengthTicks: length })]),
    ...demoVersions,
  ];

  const lastBarOf = (plan: PlaybackPlan) => plan.barBeat(Math.max(0, plan.duration - 0.001)).bar;

  it.each(cases)('%s: each bar starts where its time says', (_name, piece) => {
    const plan = buildPlan(piece);
    for (let bar = 1; bar <= lastBarOf(plan); bar++) expect(plan.barBeat(plan.barTime(bar))).toEqual({ bar, beat: 1 });
  });

  it.each(cases)('%s: stepping forward from 0 visits every bar once, then rests at the end', (_name, piece) => {
    const plan = buildPlan(piece);
    const lastBar = lastBarOf(plan);
    const visited: number[] = [];
    let at = 0;
    // Twice the bars is more than enough; a step that goes nowhere ends the walk early.
    for (let step = 0; step < 2 * lastBar && at < plan.duration; step++) {
      visited.push(plan.barBeat(at).bar);
      const next = nextBarTime(plan, at);
      if (!(next > at)) break;
      at = next;
    }
    expect(visited).toEqual(Array.from({ length: lastBar }, (_, i) => i + 1));
    expect(at).toBe(plan.duration);
  });
});

describe('degenerate timing that loading refuses (the plan still ends)', () => {
  const events = [
    press('R-r3-c7', 0, { dur: 960, pitches: [60] }),
    press('R-r3-c7', 1920, { dur: 960, pitches: [60] }),
  ];
  it.each<[string, Partial<Score>, number | undefined]>([
    ['tempo 0 bpm', { tempo: [{ tick: 0, bpm: 0 }] }, 3840],
    [
      'tempo 0 bpm from a later tick',
      {
        tempo: [
          { tick: 0, bpm: 120 },
          { tick: 960, bpm: 0 },
        ],
      },
      3840,
    ],
    ['negative tempo', { tempo: [{ tick: 0, bpm: -60 }] }, 3840],
    ['signature with den 0', { timeSignatures: [{ tick: 0, num: 4, den: 0 }] }, 3840],
    ['signature with negative den', { timeSignatures: [{ tick: 0, num: 4, den: -4 }] }, 3840],
    ['signature with num 0', { timeSignatures: [{ tick: 0, num: 0, den: 4 }] }, 3840],
    ['lengthTicks not a number', {}, Number.NaN],
    ['score registers record without lists', { registers: {} }, undefined],
  ])('%s: plan and its questions answer', (_name, score, lengthTicks) => {
    const plan = buildPlan(pieceOf({ events, ...score }, { lengthTicks }));
    for (const t of [0, 0.5, 1, plan.duration]) {
      buttonStatesAt(plan, t, 1, { R: false, L: false }, { R: 'main', L: 'ready' });
      plan.countIn(t);
      previousBarTime(plan, t);
      nextBarTime(plan, t);
      plan.registerAt('R', t);
    }
    expect(plan.presses).toHaveLength(2);
    expect(plan.beats.length).toBeLessThan(100);
  });
});

// The plan's questions answered again the slow way, by the rules read literally: every
// press, every change and every bar looked at, no search and no cache.
const reference = {
  states(
    plan: PlaybackPlan,
    piece: Piece,
    t: number,
    window: number,
    hidden: HiddenHands,
    modes: HandModes | null,
  ): object {
    const states: Record<HandLetter, Record<string, object>> = { R: {}, L: {} };
    const shown = plan.presses.filter((p) => !hidden[p.hand]);
    for (const p of shown) {
      if (p.start <= t && t < p.end)
        states[p.hand][p.button] = { active: true, finger: p.finger, fingerHidden: p.fingerHidden };
    }
    const best: Record<HandLetter, Map<string, number>> = { R: new Map(), L: new Map() };
    for (const p of shown) {
      const value = 1 - (p.start - t) / window;
      if (p.start <= t || value <= 0 || 'active' in (states[p.hand][p.button] ?? {})) continue;
      if (value > (best[p.hand].get(p.button) ?? 0)) {
        best[p.hand].set(p.button, value);
        states[p.hand][p.button] = { upcoming: value, finger: p.finger, fingerHidden: p.fingerHidden };
      }
    }
    if (modes) {
      for (const hand of ['R', 'L'] as const) {
        const handRecord = hand === 'R' ? piece.instrument.rightHand : piece.instrument.leftHand;
        const map = handRecord.modes.find((m) => m.id === modes[hand])?.map ?? {};
        const active = Object.entries(states[hand]).filter(([, s]) => 'active' in s);
        for (const [button, state] of active) {
          const own = map[button];
          if (own?.match !== 'exact') continue;
          for (const [other, sound] of Object.entries(map)) {
            if (
              other === button ||
              sound.match !== 'exact' ||
              JSON.stringify(sound.pitches) !== JSON.stringify(own.pitches)
            )
              continue;
            if (!('active' in (states[hand][other] ?? {}))) {
              states[hand][other] = { duplicate: true, finger: (state as { finger: number | null }).finger };
            }
          }
        }
      }
    }
    return states;
  },
  /** The last change at or before t, its time taken from the tempo map. */
  lastChange<T extends { tick: number }>(piece: Piece, changes: readonly T[], t: number): T | undefined {
    const tempo = new TempoMap(piece.score.ppq, piece.score.tempo);
    return changes.filter((c) => tempo.tickToSeconds(c.tick) <= t).at(-1);
  },
  /** Where every bar starts, in seconds, up to `until`. */
  barStarts(piece: Piece, until: number): number[] {
    const { ppq, tempo, timeSignatures } = piece.score;
    const map = new TempoMap(ppq, tempo);
    const starts: number[] = [];
    timeSignatures.forEach((sig, i) => {
      const next = timeSignatures[i + 1]?.tick ?? Infinity;
      const length = (sig.num * 4 * ppq) / sig.den;
      for (let tick = sig.tick; tick < next && map.tickToSeconds(tick) <= until; tick += length)
        starts.push(map.tickToSeconds(tick));
    });
    return starts;
  },
};

/** Asks the plan of a loaded piece every question at `t` and compares with the reference answers. */
function expectAnswersAt(
  plan: PlaybackPlan,
  piece: Piece,
  t: number,
  hidden: HiddenHands,
  modes: HandModes | null,
): void {
  const got = buttonStatesAt(plan, t, 1, hidden, modes);
  expect({ R: Object.fromEntries(got.R), L: Object.fromEntries(got.L) }, `button states at ${t}`).toEqual(
    reference.states(plan, piece, t, 1, hidden, modes),
  );
  const firstMode = piece.instrument.leftHand.modes[0]?.id ?? '';
  expect(modeAt(plan, t, firstMode), `mode at ${t}`).toBe(
    reference.lastChange(piece, piece.score.leftMode, t)?.mode ?? firstMode,
  );
  const registers = registersOf(piece.instrument);
  for (const hand of ['R', 'L'] as const) {
    const list = hand === 'R' ? registers.right : registers.left;
    const change = reference.lastChange(
      piece,
      (hand === 'R' ? piece.score.registers?.right : piece.score.registers?.left) ?? [],
      t,
    );
    const expected = list.find((r) => r.id === change?.register) ?? list[0];
    expect(plan.registerAt(hand, t), `register of ${hand} at ${t}`).toBe(expected);
  }
  if (t < 0) return;
  // Past the end, so that the bar after the one at t is listed; a bar lasts well under 200 s.
  const bars = reference.barStarts(piece, Math.max(t, plan.duration) + 200);
  const index = bars.findLastIndex((start) => start <= t + 1e-9);
  const start = bars[index]!;
  const previous = t - start > 0.4 || index === 0 ? start : bars[index - 1]!;
  expect(previousBarTime(plan, t), `previous bar from ${t}`).toBeCloseTo(previous, 6);
  expect(nextBarTime(plan, t), `next bar from ${t}`).toBeCloseTo(
    Math.min(plan.duration, bars[index + 1] ?? Infinity),
    6,
  );
}

describe('plans of pieces that pass loading', () => {
  const seeds = Array.from({ length: 40 }, (_, i) => i + 1);
  it.each(seeds)('random piece %i: every question answers and the lists are consistent', (seed) => {
    const loaded = readPiece(pieceArchive(randomPiece(seed, { pressesPerHand: 40, chord: seed % 4 })));
    const plan = buildPlan(loaded.doc);
    expect(plan.presses).toHaveLength(loaded.doc.score.events.length);
    for (let i = 1; i < plan.presses.length; i++)
      expect(plan.presses[i]!.start).toBeGreaterThanOrEqual(plan.presses[i - 1]!.start);
    for (const p of plan.presses) {
      expect(p.end).toBeGreaterThan(p.start);
      expect(p.end).toBeLessThanOrEqual(plan.duration);
      expect(p.end - p.start).toBeLessThanOrEqual(plan.maxPress);
    }
    for (let i = 1; i < plan.beats.length; i++) expect(plan.beats[i]!.time).toBeGreaterThan(plan.beats[i - 1]!.time);
    expect(plan.beats.every((b) => b.time < plan.duration)).toBe(true);
    const random = seededRandom(seed);
    const modes = { R: 'main', L: 'ready' };
    for (let k = 0; k < 30; k++) {
      const t = (random() * 1.2 - 0.1) * plan.duration;
      expectAnswersAt(plan, loaded.doc, t, { R: k % 5 === 4, L: k % 7 === 6 }, k % 2 ? modes : null);
      const c = plan.countIn(Math.max(0, t));
      expect(c.beats).toBeGreaterThanOrEqual(1);
      expect(c.interval).toBeGreaterThan(0);
      expect(previousBarTime(plan, t)).toBeLessThanOrEqual(Math.max(t, 0));
      expect(nextBarTime(plan, t)).toBeLessThanOrEqual(plan.duration);
    }
  });

  it('caps the beats of a manifest length far past the music', () => {
    const p = pieceOf({ events: [press('R-r3-c7', 0, { dur: 960, pitches: [60] })] }, { lengthTicks: 1e12 });
    const plan = buildPlan(p);
    expect(plan.beats).toHaveLength(MAX_BEATS);
    expect(plan.duration).toBeCloseTo(1e12 / 1920, 0);
  });
});

describe('plans of the demonstration pieces', () => {
  const archives = new Map(demos.map((source) => [source.name, pieceArchive(demoDocuments(source))]));

  it('every version of every demo builds a plan whose questions answer', () => {
    for (const bytes of archives.values()) {
      for (const version of pieceVersions(readPiece(bytes).doc)) {
        const plan = buildPlan(version);
        expect(plan.presses.length).toBeGreaterThan(0);
        for (let t = 0; t <= plan.duration; t += 0.25) {
          expectAnswersAt(plan, version, t, { R: false, L: false }, { R: 'main', L: modeAt(plan, t, 'ready') });
          expect(plan.countIn(t).beats).toBeGreaterThan(0);
        }
      }
    }
  });

  it('answers the register and count-in of a bar that changes them at its very start, in every bar of Ode to Joy', () => {
    // At 108 bpm some bar starts, turned into seconds and back, fall a rounding short of the
    // bar (bar 16 does); each bar here changes the right hand's register and the metre.
    const ode = readPiece(archives.get('ode-to-joy')!).doc;
    const { ppq } = ode.score;
    const bars = Array.from({ length: 16 }, (_, i) => i + 1);
    const metre = (bar: number) => 2 + ((bar + 1) % 3);
    const registers = registersOf(ode.instrument).right;
    const register = (bar: number) => registers[bar % registers.length]!;
    const starts: number[] = [];
    for (let tick = 0, bar = 1; bar <= 16; tick += metre(bar) * ppq, bar++) starts.push(tick);
    const plan = buildPlan({
      ...ode,
      score: {
        ...ode.score,
        timeSignatures: bars.map((bar) => ({ tick: starts[bar - 1]!, num: metre(bar), den: 4 })),
        registers: { right: bars.map((bar) => ({ tick: starts[bar - 1]!, register: register(bar).id })) },
      },
    });
    const got = bars.map((bar) => {
      const t = plan.barTime(bar);
      return { bar: plan.barBeat(t).bar, register: plan.registerAt('R', t)?.id, clicks: plan.countIn(t).beats };
    });
    expect(got).toEqual(bars.map((bar) => ({ bar, register: register(bar).id, clicks: metre(bar) })));
  });

  it('times the button accordion demo across its tempo change', () => {
    // 3/4, 100 bpm for eight bars (14.4 s), then 88 bpm; twelve bars in all.
    const plan = buildPlan(readPiece(archives.get('button-accordion-demo')!).doc);
    expect(plan.presses).toHaveLength(68);
    expect(plan.duration).toBeCloseTo(14.4 + (4 * 2880 * 60) / (88 * 960), 9);
    expect(plan.beats).toHaveLength(36);
    expect(plan.beats.filter((b) => b.accent)).toHaveLength(12);
    expect(plan.barTime(9)).toBeCloseTo(14.4, 9);
    expect(plan.countIn(14.4)).toEqual({ beats: 3, barBeats: 3, interval: expect.closeTo(60 / 88, 9) });
    expect(modeAt(plan, 14.3, 'ready')).toBe('ready');
    expect(modeAt(plan, 14.4, 'ready')).toBe('selective');
    expect(plan.registerAt('R', 0)?.id).toBe('bandoneon');
    expect(plan.registerAt('R', 7.2)?.id).toBe('master');
  });
});
