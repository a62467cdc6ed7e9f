// Builds the demo pieces under demo/ into build/public/demo/<name>.velp, which the
// interface build copies verbatim.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { demoDocuments } from '../../demo/arrange';
import { demos } from '../../demo/index';
import { pieceArchive } from '../../ui/model/testing/archive';

const outDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'build', 'public', 'demo');
mkdirSync(outDir, { recursive: true });
for (const source of demos) {
  const bytes = pieceArchive(demoDocuments(source));
  writeFileSync(join(outDir, `${source.name}.velp`), bytes);
  console.log(`demo ${source.name}.velp: ${bytes.length} bytes`);
}
