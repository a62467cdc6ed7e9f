// Names shown for pitches, chord buttons and the built-in instruments, modes and registers.
import { positiveMod } from './instrument';
import { memberOrder } from './json';

export type NoteNameStyle = 'letters' | 'german' | 'solfege' | 'solfege-uk';
export type OctaveStyle = 'ordinal' | 'scientific';
export type ChordStyle = 'standard' | 'words' | 'uk' | 'uk-words';
export type ChordRole = 'major' | 'minor' | 'seventh' | 'diminished';

const SHARP = '\u266F';

/** Note names by pitch class; every style names the black keys as sharps. */
export const musicNames: {
  readonly notes: Readonly<Record<NoteNameStyle, readonly string[]>>;
  readonly chords: Readonly<Record<ChordStyle, Readonly<Record<ChordRole, string>>>>;
} = {
  notes: {
    letters: ['C', `C${SHARP}`, 'D', `D${SHARP}`, 'E', 'F', `F${SHARP}`, 'G', `G${SHARP}`, 'A', `A${SHARP}`, 'B'],
    german: ['C', 'Cis', 'D', 'Dis', 'E', 'F', 'Fis', 'G', 'Gis', 'A', 'B', 'H'],
    solfege: [
      'Do',
      `Do${SHARP}`,
      'Re',
      `Re${SHARP}`,
      'Mi',
      'Fa',
      `Fa${SHARP}`,
      'Sol',
      `Sol${SHARP}`,
      'La',
      `La${SHARP}`,
      'Si',
    ],
    'solfege-uk': [
      'До',
      `До${SHARP}`,
      'Ре',
      `Ре${SHARP}`,
      'Мі',
      'Фа',
      `Фа${SHARP}`,
      'Соль',
      `Соль${SHARP}`,
      'Ля',
      `Ля${SHARP}`,
      'Сі',
    ],
  },
  chords: {
    standard: { major: 'M', minor: 'm', seventh: '7', diminished: '\u00B0' },
    words: { major: 'maj', minor: 'min', seventh: '7', diminished: 'dim' },
    uk: { major: 'Б', minor: 'М', seventh: '7', diminished: 'Зм' },
    'uk-words': { major: 'маж', minor: 'мін', seventh: '7', diminished: 'зм' },
  },
};

export function noteName(pitch: number, style: NoteNameStyle = 'letters'): string {
  return musicNames.notes[style][positiveMod(pitch, 12)] ?? '';
}

/** The note name and its octave number with nothing between, as C4 (scientific) or C5 (ordinal). */
export function noteNameWithOctave(
  pitch: number,
  octaves: OctaveStyle = 'scientific',
  style: NoteNameStyle = 'letters',
): string {
  const octave = Math.floor(pitch / 12) - (octaves === 'scientific' ? 1 : 0);
  return `${noteName(pitch, style)}${octave}`;
}

export function chordSuffix(role: ChordRole, style: ChordStyle = 'standard'): string {
  const column = Object.hasOwn(musicNames.chords, style) ? musicNames.chords[style] : musicNames.chords.standard;
  return column[role];
}

type Translations = Readonly<Record<string, string>>;

const PRIME = '\u2032';

/** Built-in names by their English text, in the ten languages the name records do not carry. */
export const nameTranslations: Readonly<Record<string, Translations>> = {
  'Button accordion, B-griff': {
    pl: 'Akordeon guzikowy, system B',
    de: 'Knopfakkordeon, B-Griff',
    fr: 'Accordéon à boutons, système B (si)',
    it: 'Fisarmonica a bottoni, sistema B',
    es: 'Acordeón de botones, sistema B',
    'pt-BR': 'Acordeão de botões, sistema B',
    sl: 'Gumbna harmonika, B-sistem',
    sr: 'Dugmetara, B-grif',
    cs: 'Knoflíkový akordeon, B-systém',
    fi: 'Näppäinharmonikka, B-järjestelmä',
  },
  'Button accordion, C-griff': {
    pl: 'Akordeon guzikowy, system C',
    de: 'Knopfakkordeon, C-Griff',
    fr: 'Accordéon à boutons, système C (do)',
    it: 'Fisarmonica a bottoni, sistema C',
    es: 'Acordeón de botones, sistema C',
    'pt-BR': 'Acordeão de botões, sistema C',
    sl: 'Gumbna harmonika, C-sistem',
    sr: 'Dugmetara, C-grif',
    cs: 'Knoflíkový akordeon, C-systém',
    fi: 'Näppäinharmonikka, C-järjestelmä',
  },
  'Piano accordion': {
    pl: 'Akordeon klawiszowy',
    de: 'Pianoakkordeon',
    fr: 'Accordéon à touches piano',
    it: 'Fisarmonica a tastiera',
    es: 'Acordeón de teclas',
    'pt-BR': 'Acordeão de teclado',
    sl: 'Klavirska harmonika',
    sr: 'Klavirna harmonika',
    cs: 'Klávesový akordeon',
    fi: 'Pianoharmonikka',
  },
  Stradella: {
    pl: 'Standardowa',
    de: 'Standardbass',
    fr: 'Standard',
    it: 'Standard',
    es: 'Estándar',
    'pt-BR': 'Padrão',
    sl: 'Standardna',
    sr: 'Standardni',
    cs: 'Standardní',
    fi: 'Vakio',
  },
  'Free bass': {
    pl: 'Melodyczna',
    de: 'Melodiebass',
    fr: 'Chromatique',
    it: 'Bassi sciolti',
    es: 'Bajos libres',
    'pt-BR': 'Baixos soltos',
    sl: 'Melodijska',
    sr: 'Melodijski',
    cs: 'Melodické',
    fi: 'Melodia',
  },
  Keyboard: {
    pl: 'Klawiatura',
    de: 'Tastatur',
    fr: 'Clavier',
    it: 'Tastiera',
    es: 'Teclado',
    'pt-BR': 'Teclado',
    sl: 'Klaviatura',
    sr: 'Klavijatura',
    cs: 'Klaviatura',
    fi: 'Näppäimistö',
  },
  Clarinet: {
    pl: 'Klarnet',
    de: 'Klarinette',
    fr: 'Clarinette',
    it: 'Clarinetto',
    es: 'Clarinete',
    'pt-BR': 'Clarinete',
    sl: 'Klarinet',
    sr: 'Klarinet',
    cs: 'Klarinet',
    fi: 'Klarinetti',
  },
  Bassoon: {
    pl: 'Fagot',
    de: 'Fagott',
    fr: 'Basson',
    it: 'Fagotto',
    es: 'Fagot',
    'pt-BR': 'Fagote',
    sl: 'Fagot',
    sr: 'Fagot',
    cs: 'Fagot',
    fi: 'Fagotti',
  },
  Piccolo: {
    pl: 'Piccolo',
    de: 'Piccolo',
    fr: 'Piccolo',
    it: 'Ottavino',
    es: 'Flautín',
    'pt-BR': 'Flautim',
    sl: 'Pikolo',
    sr: 'Pikolo',
    cs: 'Pikola',
    fi: 'Pikkolo',
  },
  Bandoneon: {
    pl: 'Bandoneon',
    de: 'Bandoneon',
    fr: 'Bandonéon',
    it: 'Bandoneon',
    es: 'Bandoneón',
    'pt-BR': 'Bandoneon',
    sl: 'Bandoneon',
    sr: 'Bandoneon',
    cs: 'Bandoneon',
    fi: 'Bandoneon',
  },
  Oboe: {
    pl: 'Obój',
    de: 'Oboe',
    fr: 'Hautbois',
    it: 'Oboe',
    es: 'Oboe',
    'pt-BR': 'Oboé',
    sl: 'Oboa',
    sr: 'Oboa',
    cs: 'Hoboj',
    fi: 'Oboe',
  },
  Organ: {
    pl: 'Organy',
    de: 'Orgel',
    fr: 'Orgue',
    it: 'Organo',
    es: 'Órgano',
    'pt-BR': 'Órgão',
    sl: 'Orgle',
    sr: 'Orgulje',
    cs: 'Varhany',
    fi: 'Urut',
  },
  Harmonium: {
    pl: 'Fisharmonia',
    de: 'Harmonium',
    fr: 'Harmonium',
    it: 'Armonium',
    es: 'Armonio',
    'pt-BR': 'Harmônio',
    sl: 'Harmonij',
    sr: 'Harmonijum',
    cs: 'Harmonium',
    fi: 'Harmoni',
  },
  Violin: {
    pl: 'Skrzypce',
    de: 'Violine',
    fr: 'Violon',
    it: 'Violino',
    es: 'Violín',
    'pt-BR': 'Violino',
    sl: 'Violina',
    sr: 'Violina',
    cs: 'Housle',
    fi: 'Viulu',
  },
  Celeste: {
    pl: 'Czelesta',
    de: 'Celesta',
    fr: 'Célesta',
    it: 'Celesta',
    es: 'Celesta',
    'pt-BR': 'Celesta',
    sl: 'Čelesta',
    sr: 'Čelesta',
    cs: 'Celesta',
    fi: 'Celesta',
  },
  Accordion: {
    pl: 'Akordeon',
    de: 'Akkordeon',
    fr: 'Accordéon',
    it: 'Fisarmonica',
    es: 'Acordeón',
    'pt-BR': 'Acordeão',
    sl: 'Harmonika',
    sr: 'Harmonika',
    cs: 'Akordeon',
    fi: 'Harmonikka',
  },
  Master: {
    pl: 'Tutti',
    de: 'Master',
    fr: 'Plein jeu',
    it: 'Master',
    es: 'Master',
    'pt-BR': 'Master',
    sl: 'Tutti',
    sr: 'Tutti',
    cs: 'Tutti',
    fi: 'Tutti',
  },
  Full: {
    pl: 'Pełny',
    de: 'Voll',
    fr: 'Plein',
    it: 'Pieno',
    es: 'Lleno',
    'pt-BR': 'Cheio',
    sl: 'Polni',
    sr: 'Puni',
    cs: 'Plný',
    fi: 'Täysi',
  },
  [`Soft (4${PRIME})`]: {
    pl: `Miękki (4${PRIME})`,
    de: `Weich (4${PRIME})`,
    fr: `Doux (4${PRIME})`,
    it: `Dolce (4${PRIME})`,
    es: `Suave (4${PRIME})`,
    'pt-BR': `Suave (4${PRIME})`,
    sl: `Mehki (4${PRIME})`,
    sr: `Meki (4${PRIME})`,
    cs: `Jemný (4${PRIME})`,
    fi: `Pehmeä (4${PRIME})`,
  },
  [`Deep (16${PRIME})`]: {
    pl: `Głęboki (16${PRIME})`,
    de: `Tief (16${PRIME})`,
    fr: `Profond (16${PRIME})`,
    it: `Profondo (16${PRIME})`,
    es: `Grave (16${PRIME})`,
    'pt-BR': `Grave (16${PRIME})`,
    sl: `Globoki (16${PRIME})`,
    sr: `Duboki (16${PRIME})`,
    cs: `Hluboký (16${PRIME})`,
    fi: `Syvä (16${PRIME})`,
  },
};

/** A name record as read from a file: entries may be null, which counts as missing. */
export type NameRecord = Readonly<Record<string, string | null | undefined>>;

function entry(record: NameRecord, language: string): string | undefined {
  if (!Object.hasOwn(record, language)) return undefined;
  const text = record[language];
  return typeof text === 'string' ? text : undefined;
}

/**
 * The name in the language: the record's own entry, else the built-in translation of its
 * English text, else English, else its first entry, else the empty text.
 */
export function localizedName(name: NameRecord | null | undefined, language: string): string {
  if (name === null || name === undefined) return '';
  const own = entry(name, language);
  if (own !== undefined) return own;
  const english = entry(name, 'en');
  if (english !== undefined && Object.hasOwn(nameTranslations, english)) {
    const translated = entry(nameTranslations[english]!, language);
    if (translated !== undefined) return translated;
  }
  if (english !== undefined) return english;
  for (const key of memberOrder(name)) {
    const first = entry(name, key);
    if (first !== undefined) return first;
  }
  return '';
}
