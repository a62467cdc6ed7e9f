// Builds the Markdown licence document of the shipped recordings from the
// sound font package's Debian copyright file.

/** Top-level fields of the copyright file: a line "Name:" opens a field that runs to the next one. */
export function copyrightFields(text: string): Map<string, string[]> {
  const fields = new Map<string, string[]>();
  let current: string[] | undefined;
  for (const line of text.replace(/\r\n?/g, '\n').split('\n')) {
    const head = /^([A-Z][^:]*):\s*$/.exec(line);
    if (head?.[1]) {
      current = [];
      fields.set(head[1], current);
    } else {
      current?.push(line);
    }
  }
  return fields;
}

/** The leading indented block of a field; the packaging notes that follow it are flush left. */
function indentedBlock(lines: string[]): string[] {
  const end = lines.findIndex((l) => l.trim() !== '' && !/^\s/.test(l));
  return end < 0 ? lines : lines.slice(0, end);
}

function field(fields: Map<string, string[]>, prefix: string): string[] {
  const key = [...fields.keys()].find((k) => k.startsWith(prefix));
  const lines = key === undefined ? undefined : fields.get(key);
  if (!lines) throw new Error(`copyright file has no "${prefix}" field`);
  return lines;
}

/** Lines without their common indentation and without leading or trailing blank lines. */
function dedent(lines: string[]): string[] {
  const indent = Math.min(...lines.filter((l) => l.trim()).map((l) => /^\s*/.exec(l)?.[0].length ?? 0));
  const out = lines.map((l) => l.slice(indent).trimEnd());
  while (out[0] === '') out.shift();
  while (out.at(-1) === '') out.pop();
  return out;
}

function unquote(lines: string[]): string[] {
  const text = lines.join('\n').trim();
  return (text.startsWith('"') ? text.slice(1) : text).replace(/"$/, '').split('\n');
}

export interface LicenceSource {
  /** The preset's name as the sound font spells it. */
  preset: string;
  program: number;
  roots: number[];
}

export function soundLicenceMarkdown(copyright: string, source: LicenceSource): string {
  const fields = copyrightFields(copyright);
  const authors = dedent(field(fields, 'Upstream Author'));
  const holders = dedent(field(fields, 'Copyright'));
  const contributors = unquote(dedent(field(fields, 'Contributors')));
  const licence = dedent(indentedBlock(field(fields, 'License')));
  // "From README:" then the quoted release line, then the licence text itself.
  const quoteEnd = licence.findIndex((l, i) => i > 0 && l === '');
  const release = unquote(licence.slice(1, quoteEnd).map((l) => l.trim())).join(' ');
  const terms = dedent(licence.slice(quoteEnd));
  // The helpers' names follow the first paragraph of the quote, one per line.
  const namesFrom = contributors.indexOf('');
  const quote = contributors.map((l, i) => (namesFrom >= 0 && i > namesFrom && l ? `- ${l}` : l));
  const files = source.roots.map((r) => `accordion-${r}.flac`).join(', ');
  return [
    '# Accordion sounds',
    '',
    'The accordion recordings of this program',
    `(${files})`,
    'are taken from the Fluid (R3) General MIDI SoundFont, bank 0, program',
    `${source.program} ("${source.preset}"), as shipped in the fluid-soundfont-gm package of`,
    'Debian. Each stereo sample pair was mixed to mono and stored as 16-bit FLAC at',
    'its original rate.',
    '',
    '## Credits',
    '',
    ...authors.map((a) => `Author: ${a}`),
    '',
    ...holders.map((h, i) => (i < holders.length - 1 ? `${h}  ` : h)),
    '',
    "From the sound font's README:",
    '',
    ...quote.map((l) => (l ? `> ${l}` : '>')),
    '',
    '## Licence',
    '',
    release,
    '',
    ...terms,
    '',
  ].join('\n');
}
