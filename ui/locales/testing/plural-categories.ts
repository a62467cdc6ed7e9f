/** The cardinal plural categories each language's table carries, as the tests expect them. */
export const pluralCategories: Readonly<Record<string, readonly string[]>> = {
  uk: ['one', 'few', 'many', 'other'],
  en: ['one', 'other'],
  cs: ['one', 'few', 'many', 'other'],
  de: ['one', 'other'],
  es: ['one', 'many', 'other'],
  fi: ['one', 'other'],
  fr: ['one', 'many', 'other'],
  it: ['one', 'many', 'other'],
  pl: ['one', 'few', 'many', 'other'],
  'pt-BR': ['one', 'many', 'other'],
  sl: ['one', 'two', 'few', 'other'],
  sr: ['one', 'few', 'other'],
};
