// A waltz in A minor for the piano accordion: two eight-bar phrases over Stradella
// bass with alternating and counter basses, a diminished chord before the close and a
// held-back last two bars.
import type { DemoSource } from './source';

export const pianoAccordionDemo: DemoSource = {
  name: 'piano-accordion-demo',
  instrument: 'piano-accordion',
  title: {
    uk: 'Вальс для клавішного акордеона',
    en: 'Piano Accordion Waltz',
    pl: 'Walc na akordeon klawiszowy',
    de: 'Walzer für Tastenakkordeon',
    fr: 'Valse pour accordéon piano',
    it: 'Valzer per fisarmonica a tastiera',
    es: 'Vals para acordeón de piano',
    'pt-BR': 'Valsa para acordeão de teclas',
    sl: 'Valček za klavirsko harmoniko',
    sr: 'Valcer za klavirsku harmoniku',
    cs: 'Valčík pro klávesovou harmoniku',
    fi: 'Valssi pianoharmonikalle',
  },
  composer: '—',
  meter: [3, 4],
  key: 0,
  bars: 16,
  tempo: [
    { at: [1, 1], bpm: 126 },
    { at: [15, 1], bpm: 108 },
  ],
  expression: [
    { at: [1, 1], value: 0.5, shape: 'step' },
    { at: [7, 1], value: 0.5, shape: 'step' },
    { at: [9, 1], value: 0.67, shape: 'linear' },
    { at: [15, 1], value: 0.67, shape: 'step' },
    { at: [16, 1], value: 0.5, shape: 'linear' },
  ],
  leftMode: [{ at: [1, 1], mode: 'ready' }],
  registers: {
    right: [
      { at: [1, 1], register: 'clarinet' },
      { at: [9, 1], register: 'violin' },
    ],
    left: [],
  },
  right: `
    (A4:q:1 C5:q:2 E5:q:3  | A5:h:5 E5:q:2)       | (F5:q:3 E5:q:2 D5:q:1 | C5:q:3 B4:q:2 A4:q:1) |
    (G#4:q:1 B4:q:2 E5:q:4 | D5:h:3 B4:q:2)       | (C5:q:1 E5:q:2 A5:q:5 | G#5:h.:4)            |
    (A5:h:5 E5:q:2         | C6:q:5 B5:q:4 A5:q:3) | (F5:h:1 A5:q:3       | C6:q:5 A5:q:3 F5:q:1) |
    (E5:h:3 C5:q:1)        | B4:q:1' D5:q:3' F5:q:5' | (E5:q:5 D5:q:4 B4:q:2 | A4:h.:1)`,
  left: `
    A:q Am:q Am:q   | E:q Am:q Am:q   | D:q Dm:q Dm:q     | A:q Am:q Am:q |
    E:q E7:q E7:q   | _G#:q E7:q E7:q | A:q Am:q Am:q     | E:q E7:q E7:q |
    A:q Am:q Am:q   | E:q Am:q Am:q   | D:q Dm:q Dm:q     | F:q FM:q FM:q |
    A:q Am:q Am:q   | G#:q G#d:q G#d:q | E:q E7:q E7:q    | A:q Am:q r:q`,
  dynamics: [
    { at: [1, 1], mark: 'p' },
    { at: [7, 1], to: [8, 3], mark: 'cresc' },
    { at: [9, 1], mark: 'mf' },
    { at: [15, 1], to: [16, 1], mark: 'dim' },
    { at: [16, 1], mark: 'p' },
  ],
  bellows: [
    { at: [1, 1], dir: 'push' },
    { at: [5, 1], dir: 'pull' },
    { at: [9, 1], dir: 'push' },
    { at: [13, 1], dir: 'pull' },
  ],
  labels: [
    { at: [14, 1], hand: 'L', text: 'dim' },
    { at: [15, 1], hand: 'R', text: 'rit.' },
  ],
  hints: [{ at: [16, 1], hand: 'R', pitch: 'A5' }],
};
