// The accordion recordings the program ships: which preset of which sound font,
// and where the tool puts what it makes of them.

import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { stereoRecordings, type Recording } from './extract';
import { readSoundFont } from './sf2';

export const projectRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const soundPackage = 'fluid-soundfont-gm';
export const bank = 0;
export const program = 21;
export const roots = [60, 66, 72, 78, 84, 90];
export const sampleRate = 22050;

export const flacPath = (root: number): string => join(projectRoot, 'assets', `accordion-${root}.flac`);
export const licencePath = join(projectRoot, 'ui', 'audio', 'sound-licence.md');

/** The package's file ending in `suffix`, as dpkg lists it; undefined when the package is not installed. */
export function packageFile(suffix: string): string | undefined {
  let listing: string;
  try {
    listing = execFileSync('dpkg', ['-L', soundPackage], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return undefined;
  }
  return listing.split('\n').find((p) => p.endsWith(suffix) && existsSync(p));
}

export const soundFontFile = (): string | undefined => packageFile('/FluidR3_GM.sf2');
export const copyrightFile = (): string | undefined => packageFile(`/doc/${soundPackage}/copyright`);

export interface AccordionSet {
  preset: string;
  recordings: Recording[];
}

/** Reads the sound font and checks that the preset still holds the six recordings the zone table is built on. */
export function readAccordion(path: string): AccordionSet {
  const font = readSoundFont(readFileSync(path));
  const recordings = stereoRecordings(font, bank, program);
  const found = recordings.map((r) => r.root);
  if (found.join() !== roots.join()) throw new Error(`expected roots ${roots.join(', ')}, found ${found.join(', ')}`);
  const rates = recordings.filter((r) => r.sampleRate !== sampleRate);
  if (rates.length > 0)
    throw new Error(`expected ${sampleRate} Hz, root ${rates[0]?.root} has ${rates[0]?.sampleRate} Hz`);
  const preset = font.presets.find((p) => p.bank === bank && p.program === program)?.name ?? '';
  return { preset, recordings };
}
