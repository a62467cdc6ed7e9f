// Makes the six accordion recordings (assets/accordion-*.flac) and the sound
// licence document (ui/audio/sound-licence.md) from the installed sound font,
// then prints the loop points and the zone table they give.
//   npx tsx tools/samples/make-samples.ts

import { readFileSync, statSync, writeFileSync } from 'node:fs';
import { relative } from 'node:path';
import {
  copyrightFile,
  flacPath,
  licencePath,
  projectRoot,
  readAccordion,
  roots,
  soundFontFile,
  program,
} from './accordion';
import { encodeFlac } from './flac';
import { soundLicenceMarkdown } from './licence';

function main(): void {
  const font = soundFontFile();
  const copyright = copyrightFile();
  if (!font || !copyright)
    throw new Error('the fluid-soundfont-gm package is not installed (apt-get install fluid-soundfont-gm)');
  const { preset, recordings } = readAccordion(font);

  const seconds = (frames: number, rate: number): string => String(Number((frames / rate).toFixed(5)));
  console.log(`${font}: bank 0, program ${program} "${preset}"`);
  console.log(
    'root  file                       bytes  frames  loopStart (frames, s)  loopEnd (frames, s)  low  high  tune',
  );
  for (const r of recordings) {
    const path = flacPath(r.root);
    encodeFlac(r.pcm, r.sampleRate, path);
    console.log(
      [
        String(r.root).padEnd(4),
        relative(projectRoot, path).padEnd(24),
        String(statSync(path).size).padStart(7),
        String(r.pcm.length).padStart(7),
        `${r.loopStart}  ${(r.loopStart / r.sampleRate).toFixed(5)}`.padStart(21),
        `${r.loopEnd}  ${(r.loopEnd / r.sampleRate).toFixed(5)}`.padStart(20),
        String(r.low).padStart(4),
        String(r.high).padStart(5),
        String(r.tune).padStart(5),
      ].join(' '),
    );
  }

  const markdown = soundLicenceMarkdown(readFileSync(copyright, 'utf8'), { preset, program, roots });
  writeFileSync(licencePath, markdown);
  console.log(`${relative(projectRoot, licencePath)}: ${Buffer.byteLength(markdown)} bytes`);

  console.log('\nzone table:');
  for (const r of recordings) {
    console.log(
      `  { root: ${r.root}, low: ${r.low}, high: ${r.high}, loopStart: ${seconds(r.loopStart, r.sampleRate)}, ` +
        `loopEnd: ${seconds(r.loopEnd, r.sampleRate)}, tune: ${r.tune} }, // ${r.pcm.length} frames`,
    );
  }
}

try {
  main();
} catch (error) {
  console.error(`make-samples: ${error instanceof Error ? error.message : String(error)}`);
  process.exit(1);
}
