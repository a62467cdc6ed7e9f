// The two built-in register sets. Each call builds fresh records so that no caller
// can change what another one sees.
import type { LocalizedText, Reed, Register, RegisterSet } from './types';

const low = (): Reed => ({ offset: -12 });
const middle = (): Reed => ({ offset: 0 });
const high = (): Reed => ({ offset: 12 });

function register(id: string, uk: string, en: string, reeds: Reed[]): Register {
  const name: LocalizedText = { uk, en };
  return { id, name, reeds };
}

/** The treble registers; `detune` is the second 8-foot reed's detune in cents. */
export function rightRegisters(detune: number, eighth: { id: string; uk: string; en: string }): Register[] {
  const second = (): Reed => ({ offset: 0, detune });
  return [
    register('clarinet', 'Кларнет', 'Clarinet', [middle()]),
    register('bassoon', 'Фагот', 'Bassoon', [low()]),
    register('piccolo', 'Пікколо', 'Piccolo', [high()]),
    register('bandoneon', 'Бандонеон', 'Bandoneon', [low(), middle()]),
    register('oboe', 'Гобой', 'Oboe', [middle(), high()]),
    register('organ', 'Орган', 'Organ', [low(), high()]),
    register('harmonium', 'Фісгармонія', 'Harmonium', [low(), middle(), high()]),
    register(eighth.id, eighth.uk, eighth.en, [middle(), second()]),
    register('accordion', 'Акордеон', 'Accordion', [middle(), second(), high()]),
    register('master', 'Тутті', 'Master', [low(), middle(), second(), high()]),
  ];
}

export function leftRegisters(): Register[] {
  return [
    register('full', 'Повний', 'Full', [middle()]),
    register('soft', "М'який (4\u2032)", 'Soft (4\u2032)', [high()]),
    register('deep', 'Глибокий (16\u2032)', 'Deep (16\u2032)', [low(), middle()]),
    register('master', 'Тутті', 'Master', [low(), middle(), high()]),
  ];
}

export function buttonRegisterSet(): RegisterSet {
  return {
    right: rightRegisters(2, { id: 'celeste', uk: 'Челеста', en: 'Celeste' }),
    left: leftRegisters(),
  };
}

export function pianoRegisterSet(): RegisterSet {
  return {
    right: rightRegisters(14, { id: 'violin', uk: 'Скрипка', en: 'Violin' }),
    left: leftRegisters(),
  };
}
