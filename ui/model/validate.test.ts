import { describe, expect, it } from 'vitest';
import type { Piece, Score } from './documents';
import { pieceOf, press, samplePiece, seededRandom } from './testing/pieces';
import { validatePiece } from './validate';

type Finding = [string, string, string, (number | string)?];

const findings = (p: Piece): Finding[] =>
  validatePiece(p).map((i) =>
    i.eventId === undefined ? [i.level, i.code, i.message] : [i.level, i.code, i.message, i.eventId],
  );

const selectiveFromStart: Partial<Score> = { leftMode: [{ tick: 0, mode: 'selective' }] };

describe('validatePiece', () => {
  it('finds nothing in a playable piece', () => {
    expect(validatePiece(samplePiece(200))).toEqual([]);
  });

  const cases: [string, Piece, Finding[]][] = [
    ['ppq 0', pieceOf({ ppq: 0 }), [['error', 'bad-ppq', 'ppq must be positive']]],
    ['no ppq', pieceOf({ ppq: undefined as unknown as number }), [['error', 'bad-ppq', 'ppq must be positive']]],
    [
      'an empty expression list',
      pieceOf({ expression: [] }),
      [['error', 'missing-start', 'expression must start at tick 0']],
    ],
    [
      'tempo starting at tick 960',
      pieceOf({
        tempo: [
          { tick: 960, bpm: 90 },
          { tick: 0, bpm: 90 },
        ],
      }),
      [['error', 'missing-start', 'tempo must start at tick 0']],
    ],
    [
      'metre starting at tick 480',
      pieceOf({ timeSignatures: [{ tick: 480, num: 3, den: 4 }] }),
      [['error', 'missing-start', 'timeSignatures must start at tick 0']],
    ],
    [
      'tempo of 0 and of less than 0 bpm',
      pieceOf({
        tempo: [
          { tick: 0, bpm: 0 },
          { tick: 960, bpm: 60 },
          { tick: 1920, bpm: -5 },
        ],
      }),
      [
        ['error', 'bad-tempo', 'tempo entry 0 needs a tick and a bpm above 0'],
        ['error', 'bad-tempo', 'tempo entry 2 needs a tick and a bpm above 0'],
      ],
    ],
    [
      'a tempo point without bpm',
      pieceOf({ tempo: [{ tick: 0 } as Score['tempo'][number]] }),
      [['error', 'bad-tempo', 'tempo entry 0 needs a tick and a bpm above 0']],
    ],
    [
      'metres with num 0, den 0 and den below 0',
      pieceOf({
        timeSignatures: [
          { tick: 0, num: 0, den: 4 },
          { tick: 960, num: 3, den: 0 },
          { tick: 1920, num: 3, den: -4 },
        ],
      }),
      [0, 1, 2].map((i): Finding => [
        'error',
        'bad-time-signature',
        `time signature entry ${i} needs a tick, a num of at least 1 and a den above 0`,
      ]),
    ],
    [
      'a later metre without a tick',
      pieceOf({ timeSignatures: [{ tick: 0, num: 3, den: 4 }, { num: 2, den: 4 } as Score['timeSignatures'][number]] }),
      [['error', 'bad-time-signature', 'time signature entry 1 needs a tick, a num of at least 1 and a den above 0']],
    ],
    [
      'a left-hand mode the hand lacks',
      pieceOf({
        leftMode: [
          { tick: 0, mode: 'ready' },
          { tick: 960, mode: 'bass' },
        ],
      }),
      [['error', 'unknown-mode', 'unknown left-hand mode "bass"']],
    ],
    [
      'registers not in the lists, right before left',
      pieceOf({ registers: { left: [{ tick: 0, register: 'x' }], right: [{ tick: 0, register: 'kazoo' }] } }),
      [
        ['warning', 'unknown-register', 'unknown right-hand register "kazoo"'],
        ['warning', 'unknown-register', 'unknown left-hand register "x"'],
      ],
    ],
    [
      'events at 0, 960, 480, 480',
      pieceOf({
        events: [1, 2, 3, 4].map((n) => press(`R-r3-c${n}`, [0, 960, 480, 480][n - 1]!, { id: n, finger: n })),
      }),
      [['error', 'unsorted', 'events must be sorted by tick', 3]],
    ],
    [
      'a step back after an event of an unknown hand',
      pieceOf({
        events: [{ ...press('R-r3-c1', 960, { id: 1 }), hand: 'X' as 'R' }, press('R-r3-c2', 480, { id: 2 })],
      }),
      [
        ['error', 'bad-hand', 'unknown hand "X"', 1],
        ['error', 'unsorted', 'events must be sorted by tick', 2],
      ],
    ],
    [
      'durations 0 and absent',
      pieceOf({
        events: [
          press('R-r3-c1', 0, { id: 1, dur: 0 }),
          { ...press('R-r3-c2', 0, { id: 2, finger: 2 }), dur: undefined as unknown as number },
        ],
      }),
      [
        ['error', 'bad-duration', 'duration must be positive', 1],
        ['error', 'bad-duration', 'duration must be positive', 2],
      ],
    ],
    [
      'a hand letter in lower case, with nothing else checked',
      pieceOf({ events: [press('R-r3-c7', 0, { id: 1, hand: 'r' as 'R', finger: 9, pitches: [1] })] }),
      [['error', 'bad-hand', 'unknown hand "r"', 1]],
    ],
    [
      'a button the hand lacks',
      pieceOf({ events: [press('R-r9-c9', 0, { id: 1, finger: 9 })] }),
      [['error', 'unknown-button', 'button "R-r9-c9" does not exist', 1]],
    ],
    [
      'middle C with pitch 61',
      pieceOf({ events: [press('R-r3-c7', 0, { id: 1, pitches: [61] })] }),
      [['error', 'pitch-mismatch', 'pitches do not match button "R-r3-c7"', 1]],
    ],
    ['middle C with pitch 60', pieceOf({ events: [press('R-r3-c7', 0, { id: 1, pitches: [60] })] }), []],
    [
      'the C bass in any order',
      pieceOf({ events: [press('L-r2-c11', 0, { id: 1, pitches: [48, 36], finger: 3 })] }),
      [],
    ],
    [
      'the C bass without its octave',
      pieceOf({ events: [press('L-r2-c11', 0, { id: 1, pitches: [36], finger: 3 })] }),
      [['error', 'pitch-mismatch', 'pitches do not match button "L-r2-c11"', 1]],
    ],
    [
      'a button silent in free bass',
      pieceOf({ events: [press('L-r6-c0', 0, { id: 1, pitches: [57, 60, 63] })], ...selectiveFromStart }),
      [['error', 'silent-button', 'button "L-r6-c0" is silent in mode "selective"', 1]],
    ],
    ['the same button in Stradella', pieceOf({ events: [press('L-r6-c0', 0, { id: 1, pitches: [57, 60, 63] })] }), []],
    [
      'no finger given',
      pieceOf({ events: [press('R-r3-c7', 0, { id: 1, finger: null })] }),
      [['warning', 'missing-finger', 'finger is not set', 1]],
    ],
    [
      'finger 6',
      pieceOf({ events: [press('R-r3-c7', 0, { id: 1, finger: 6 })] }),
      [['error', 'bad-finger', 'finger 6 is not available', 1]],
    ],
    [
      'no finger member',
      pieceOf({ events: [{ ...press('R-r3-c7', 0, { id: 1 }), finger: undefined as unknown as null }] }),
      [['error', 'bad-finger', 'finger undefined is not available', 1]],
    ],
    [
      'a button pressed again while held, with the same finger',
      pieceOf({ events: [press('R-r3-c7', 0, { id: 1, dur: 960 }), press('R-r3-c7', 480, { id: 2 })] }),
      [['error', 'button-overlap', 'button "R-r3-c7" is pressed twice', 2]],
    ],
    [
      'a button pressed again as it ends',
      pieceOf({ events: [press('R-r3-c7', 0, { id: 1, dur: 960 }), press('R-r3-c7', 960, { id: 2 })] }),
      [],
    ],
    [
      'a finger that already holds another button',
      pieceOf({
        events: [press('R-r3-c7', 0, { id: 1, dur: 960, finger: 2 }), press('R-r1-c7', 480, { id: 2, finger: 2 })],
      }),
      [['error', 'finger-conflict', 'finger 2 already holds another button', 2]],
    ],
    [
      'the same finger on both hands',
      pieceOf({
        events: [press('R-r3-c7', 0, { id: 1, dur: 960, finger: 2 }), press('L-r3-c11', 480, { id: 2, finger: 2 })],
      }),
      [],
    ],
    [
      'six buttons held by one hand',
      pieceOf({
        events: [1, 2, 3, 4, 5, 6].map((c) => press(`R-r3-c${c}`, c * 10, { id: c, dur: 960, finger: Math.min(c, 5) })),
      }),
      [
        ['error', 'too-many-buttons', 'more buttons than fingers', 6],
        ['error', 'finger-conflict', 'finger 5 already holds another button', 6],
      ],
    ],
  ];

  it.each(cases)('%s', (_name, p, expected) => {
    expect(findings(p)).toEqual(expected);
  });

  it('reports the whole-piece findings in the order of the checks, whatever the order of the lists', () => {
    const p = pieceOf({
      // Members written in reverse order of the checks; each list holds one fault.
      registers: { left: [{ tick: 0, register: 'x' }], right: [{ tick: 0, register: 'kazoo' }] },
      leftMode: [
        { tick: 0, mode: 'ready' },
        { tick: 960, mode: 'bass' },
      ],
      expression: [],
      timeSignatures: [{ tick: 480, num: 0, den: 4 }],
      tempo: [{ tick: 960, bpm: -1 }],
      ppq: 0,
    });
    expect(findings(p).map((f) => `${f[1]}: ${f[2]}`)).toEqual([
      'bad-ppq: ppq must be positive',
      'missing-start: tempo must start at tick 0',
      'missing-start: timeSignatures must start at tick 0',
      'missing-start: expression must start at tick 0',
      'bad-tempo: tempo entry 0 needs a tick and a bpm above 0',
      'bad-time-signature: time signature entry 0 needs a tick, a num of at least 1 and a den above 0',
      'unknown-mode: unknown left-hand mode "bass"',
      'unknown-register: unknown right-hand register "kazoo"',
      'unknown-register: unknown left-hand register "x"',
    ]);
  });

  it('reports whole-piece findings first, then each event in the order of its checks', () => {
    const p = pieceOf({
      ppq: -1,
      registers: { right: [{ tick: 0, register: 'kazoo' }] },
      events: [
        press('R-r3-c7', 960, { id: 1, finger: null, dur: 960 }),
        press('R-r3-c7', 0, { id: 2, pitches: [1], finger: 7, dur: -1 }),
      ],
    });
    expect(findings(p).map((f) => f[1])).toEqual([
      'bad-ppq',
      'unknown-register',
      'missing-finger',
      'unsorted',
      'bad-duration',
      'pitch-mismatch',
      'bad-finger',
      'button-overlap',
    ]);
  });

  it('judges held buttons exactly as a scan of every press still held would', () => {
    const random = seededRandom(7);
    const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)] as T;
    for (let round = 0; round < 20; round++) {
      const events = Array.from({ length: 150 }, (_, i) => {
        const tick = Math.floor(random() * 4000);
        return press(`R-r3-c${1 + Math.floor(random() * 8)}`, tick, {
          id: i,
          dur: pick([-100, 0, 240, 480, 960, 3000]),
          finger: pick([null, 1, 2, 3, 4, 5]),
        });
      });
      // The rule read literally: cut the list to the presses still held, then look at it.
      const expected: Finding[] = [];
      let held: { button: string; finger: number | null; end: number }[] = [];
      for (const e of events) {
        held = held.filter((p) => p.end > e.tick);
        if (held.length + 1 > 5) expected.push(['error', 'too-many-buttons', 'more buttons than fingers', e.id]);
        if (e.finger !== null && held.some((p) => p.finger === e.finger && p.button !== e.button)) {
          expected.push(['error', 'finger-conflict', `finger ${e.finger} already holds another button`, e.id]);
        }
        held.push({ button: e.button, finger: e.finger, end: e.tick + e.dur });
      }
      const found = findings(pieceOf({ events })).filter(
        (f) => f[1] === 'too-many-buttons' || f[1] === 'finger-conflict',
      );
      expect(found).toEqual(expected);
    }
  });

  it('never lets more presses stay held than have not ended', () => {
    // Presses of 480 ticks every 480: none is still held when the next starts.
    const events = Array.from({ length: 50 }, (_, i) => press(`R-r3-c${1 + (i % 6)}`, i * 480, { id: i, finger: 1 }));
    expect(findings(pieceOf({ events }))).toEqual([]);
  });
});
