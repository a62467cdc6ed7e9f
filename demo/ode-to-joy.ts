// Beethoven's "Ode to Joy" theme in C with a Stradella accompaniment (bass on the
// strong beats, chords between). The button fingering follows the rows of each
// instrument; the piano keyboard has its own, in the five-finger C position.
import type { DemoSource } from './source';

export const odeToJoy: DemoSource = {
  name: 'ode-to-joy',
  instrument: 'button-accordion-b',
  title: {
    uk: 'Ода до радості',
    en: 'Ode to Joy',
    pl: 'Oda do radości',
    de: 'Ode an die Freude',
    fr: 'Ode à la joie',
    it: 'Inno alla gioia',
    es: 'Himno de la alegría',
    'pt-BR': 'Ode à Alegria',
    sl: 'Oda radosti',
    sr: 'Oda radosti',
    cs: 'Óda na radost',
    fi: 'Oodi ilolle',
  },
  composer: 'Ludwig van Beethoven',
  meter: [4, 4],
  key: 0,
  bars: 16,
  tempo: [{ at: [1, 1], bpm: 108 }],
  expression: [
    { at: [1, 1], value: 0.67, shape: 'step' },
    { at: [9, 1], value: 0.5, shape: 'step' },
    { at: [11, 1], value: 0.5, shape: 'step' },
    { at: [13, 1], value: 0.85, shape: 'linear' },
  ],
  leftMode: [{ at: [1, 1], mode: 'ready' }],
  registers: {
    right: [
      { at: [1, 1], register: 'clarinet' },
      { at: [9, 1], register: 'oboe' },
      { at: [13, 1], register: 'master' },
    ],
    left: [{ at: [13, 1], register: 'master' }],
  },
  right: `
    (E5:q E5:q F5:q G5:q  | G5:q F5:q E5:q D5:q      | C5:q C5:q D5:q E5:q | E5:q. D5:e D5:h) |
    (E5:q E5:q F5:q G5:q  | G5:q F5:q E5:q D5:q      | C5:q C5:q D5:q E5:q | D5:q. C5:e C5:h) |
    (D5:q D5:q E5:q C5:q  | D5:q E5:e F5:e E5:q C5:q) | (D5:q E5:e F5:e E5:q D5:q | C5:q D5:q G4:h) |
    (E5:q> E5:q F5:q G5:q | G5:q F5:q E5:q D5:q      | C5:q C5:q D5:q E5:q | D5:q. C5:e C5:h)`,
  left: `
    C:q CM:q G:q CM:q | G:q G7:q D:q G7:q  | C:q CM:q G:q CM:q | C:q CM:q G:q G7:q |
    C:q CM:q _E:q CM:q | G:q G7:q D:q G7:q | C:q CM:q G:q CM:q | G:q G7:q C:q CM:q |
    G:q G7:q C:q CM:q | G:q G7:q C:q CM:q  | G:q G7:q D:q G7:q | D:q D7:q G:q G7:q |
    C:q CM:q G:q CM:q | G:q G7:q D:q G7:q  | C:q CM:q G:q CM:q | G:q G7:q C+CM:h`,
  dynamics: [
    { at: [1, 1], mark: 'mf' },
    { at: [9, 1], mark: 'p' },
    { at: [11, 1], to: [12, 4], mark: 'cresc' },
    { at: [13, 1], mark: 'f' },
  ],
  bellows: [
    { at: [1, 1], dir: 'push' },
    { at: [5, 1], dir: 'pull' },
    { at: [9, 1], dir: 'push' },
    { at: [13, 1], dir: 'pull' },
  ],
  labels: [{ at: [9, 1], hand: 'R', text: 'dolce' }],
  hints: [{ at: [12, 3], hand: 'R', pitch: 'G5' }],
  variants: [
    { instrument: 'button-accordion-c' },
    {
      instrument: 'piano-accordion',
      rightFingers: `
        3 3 4 5 | 5 4 3 2 | 1 1 2 3 | 3 2 2 | 3 3 4 5 | 5 4 3 2   | 1 1 2 3 | 2 1 1 |
        2 2 3 1 | 2 3 4 3 1 | 2 3 4 3 2 | 1 2 1 | 3 3 4 5 | 5 4 3 2 | 1 1 2 3 | 2 1 1`,
    },
  ],
};
