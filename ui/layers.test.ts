// The interface's layers, read from the real import graph: the model, the sound, the views
// and the host bridge know nothing of the app above them, and a plugin's script reaches the
// interface only through the bridge below it.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const root = resolve(import.meta.dirname, '..');

/** One import: the importing file and the imported one, both relative to the root. */
interface Arrow {
  readonly from: string;
  readonly to: string;
}

/** The folders whose files may not import a module of `ui/app/`. */
const belowApp = ['ui/model/', 'ui/audio/', 'ui/views/', 'ui/platform/', 'plugins/'];

/** Why an arrow crosses the layers the wrong way, or undefined when it may stand. */
function wrongWay({ from, to }: Arrow): string | undefined {
  const layer = belowApp.find((folder) => from.startsWith(folder));
  if (layer !== undefined && to.startsWith('ui/app/')) return `${layer} may not import ui/app/`;
  return undefined;
}

function sources(folder: string): string[] {
  return readdirSync(join(root, folder), { recursive: true, encoding: 'utf8' })
    .filter((name) => /\.tsx?$/.test(name))
    .map((name) => join(folder, name));
}

/** Every relative import of a file: static, dynamic and re-exports alike. */
function arrowsOf(file: string): Arrow[] {
  const { importedFiles } = ts.preProcessFile(readFileSync(join(root, file), 'utf8'), true, true);
  return importedFiles
    .map((imported) => imported.fileName.replace(/\?.*$/, ''))
    .filter((name) => name.startsWith('.'))
    .map((name) => ({ from: file, to: relative(root, resolve(root, dirname(file), name)) }));
}

describe('the layers of the interface', () => {
  it.each<[string, Arrow, string | undefined]>([
    [
      'a view importing the app',
      { from: 'ui/views/stage/stage.tsx', to: 'ui/app/video-recorder' },
      'ui/views/ may not import ui/app/',
    ],
    [
      'a view test page importing the app',
      { from: 'ui/views/testing/scene.tsx', to: 'ui/app/video-save' },
      'ui/views/ may not import ui/app/',
    ],
    [
      'the sound importing the app',
      { from: 'ui/audio/engine.ts', to: 'ui/app/settings' },
      'ui/audio/ may not import ui/app/',
    ],
    [
      'the model importing the app',
      { from: 'ui/model/plan.ts', to: 'ui/app/i18n' },
      'ui/model/ may not import ui/app/',
    ],
    [
      'the bridge importing the app',
      { from: 'ui/platform/host.ts', to: 'ui/app/main' },
      'ui/platform/ may not import ui/app/',
    ],
    [
      'a plugin importing the app',
      { from: 'plugins/plinket/admob.ts', to: 'ui/app/host' },
      'plugins/ may not import ui/app/',
    ],
    ['a plugin importing the bridge', { from: 'plugins/plinket/admob.ts', to: 'ui/platform/host' }, undefined],
    ['a view importing the bridge', { from: 'ui/views/stage/stage.tsx', to: 'ui/platform/host' }, undefined],
    ['the app importing a view', { from: 'ui/app/AppShell.tsx', to: 'ui/views/stage' }, undefined],
  ])('%s', (_name, arrow, verdict) => {
    expect(wrongWay(arrow)).toBe(verdict);
  });

  it('reads every kind of import from a file', () => {
    const arrows = arrowsOf('ui/app/testing/app-probe.ts');
    expect(arrows.map((arrow) => arrow.to)).toContain('ui/platform/host');
    expect(arrows.every((arrow) => arrow.from === 'ui/app/testing/app-probe.ts')).toBe(true);
  });

  it('has no arrow from a lower layer into the app', () => {
    const files = belowApp.flatMap((folder) => sources(folder));
    expect(files.length).toBeGreaterThan(100);
    const wrong = files.flatMap(arrowsOf).filter((arrow) => wrongWay(arrow) !== undefined);
    expect(wrong).toEqual([]);
  });
});
