// A waltz in C for the B-griff button accordion: eight bars of Stradella bass in two
// phrases (the second brighter, on the full register), then a slower four-bar coda in
// which the left hand switches to free bass and plays the runs itself.
import type { DemoSource } from './source';

export const buttonAccordionDemo: DemoSource = {
  name: 'button-accordion-demo',
  instrument: 'button-accordion-b',
  title: {
    uk: 'Вальс для кнопкового акордеона',
    en: 'Button Accordion Waltz',
    pl: 'Walc na akordeon guzikowy',
    de: 'Walzer für Knopfakkordeon',
    fr: 'Valse pour accordéon à boutons',
    it: 'Valzer per fisarmonica a bottoni',
    es: 'Vals para acordeón de botones',
    'pt-BR': 'Valsa para acordeão de botões',
    sl: 'Valček za harmoniko na gumbe',
    sr: 'Valcer za harmoniku sa dugmićima',
    cs: 'Valčík pro knoflíkovou harmoniku',
    fi: 'Valssi näppäinharmonikalle',
  },
  composer: '—',
  meter: [3, 4],
  key: 0,
  bars: 12,
  tempo: [
    { at: [1, 1], bpm: 100 },
    { at: [9, 1], bpm: 88 },
  ],
  expression: [
    { at: [1, 1], value: 0.55, shape: 'step' },
    { at: [5, 1], value: 0.67, shape: 'step' },
    { at: [7, 1], value: 0.85, shape: 'linear' },
    { at: [9, 1], value: 0.42, shape: 'linear' },
    { at: [9, 1], value: 0.67, shape: 'step' },
  ],
  leftMode: [
    { at: [1, 1], mode: 'ready' },
    { at: [9, 1], mode: 'selective' },
  ],
  registers: {
    right: [
      { at: [1, 1], register: 'bandoneon' },
      { at: [5, 1], register: 'master' },
    ],
    left: [{ at: [5, 1], register: 'master' }],
  },
  // Fingers follow the instrument's rows unless written: a written one keeps two
  // neighbouring buttons of a row off the same finger, or the chord's hand unforced.
  right: `
    (E5:h G5:q:4     | C6:q B5:q A5:q)      | (F5:h A5:q         | G5:h.)         |
    E5:q G5:q:4 C6:q> | (A5:q. G5:e F5:q)   | G5:q' F5:q' D5:q:3' | C5:h.         |
    C6:h.            | (A5:h C6:q:3         | B5:h:3 D6:q        | E5+C6:h.:2+4)`,
  left: `
    C:q CM:q CM:q    | A:q Am:q Am:q        | D:q Dm:q Dm:q     | G:q G7:q G7:q  |
    C:q CM:q CM:q    | F:q FM:q FM:q        | _B:q G7:q G7:q    | C:q CM:q CM:q  |
    C3:e D3:e E3:e F3:e G3:e E3:e | F3:e A3:e C4:e A3:e F3:e C3:e |
    G2:e B2:e D3:e F3:e D3:e B2:e | C:h.`,
  dynamics: [
    { at: [1, 1], mark: 'mp' },
    { at: [5, 1], mark: 'mf' },
    { at: [5, 2], to: [7, 1], mark: 'cresc' },
    { at: [7, 1], mark: 'f' },
    { at: [7, 2], to: [8, 3], mark: 'dim' },
    { at: [9, 1], mark: 'mf' },
  ],
  bellows: [
    { at: [1, 1], dir: 'push' },
    { at: [5, 1], dir: 'pull' },
    { at: [9, 1], dir: 'push' },
  ],
  labels: [{ at: [9, 1], hand: 'L', text: 'Free bass' }],
};
