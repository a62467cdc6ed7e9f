// The index of where modules are tested (TESTING.md) against the tree: every product module
// without a test of its name has its row, each row names first the tests that import the module
// itself, and every test a row names reaches the module.
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

import { isFile as isFileAt, reachedFrom, readModuleImports } from './testing/module-imports';

const root = resolve(import.meta.dirname, '..');
const index = readFileSync(join(root, 'TESTING.md'), 'utf8');
const graph = readModuleImports(root);

const isFile = (path: string) => isFileAt(root, path);
const isTest = (file: string) =>
  /\.test\.tsx?$/.test(file) || /\/tests\/[^/]+_test\.cpp$/.test(file) || /\/fuzz\/[^/]+_fuzz\.cpp$/.test(file);
const isEndToEnd = (file: string) => isTest(file) && file.includes('/tests/e2e/');
const isHelper = (file: string) => /\/(testing|tests|fuzz)\//.test(file) || file.endsWith('/testing.ts');

/**
 * The product modules: the interface's and its plugins' TypeScript (neither type declarations
 * nor folder entries) and the C++ of the host, its parts and its tools.
 */
const products = [...graph.modules].filter(
  (file) =>
    !isTest(file) &&
    !isHelper(file) &&
    ((/^(ui|plugins)\/.*\.tsx?$/.test(file) && !file.endsWith('.d.ts') && !file.endsWith('/index.ts')) ||
      /^(host|config|plugins|tools)\/.*\.(cpp|hpp)$/.test(file)),
);

const namedTest = (file: string) =>
  /\.(cpp|hpp)$/.test(file)
    ? isFile(file.replace(/([^/]+)\.(cpp|hpp)$/, 'tests/$1_test.cpp'))
    : ['.test.ts', '.test.tsx', '.browser.test.ts', '.browser.test.tsx'].some((ending) =>
        isFile(file.replace(/\.tsx?$/, ending)),
      );

/** What the end-to-end tests start: the interface from its entry and the host from its main. */
const program = new Set([...reachedFrom(graph, 'ui/app/main.ts'), ...reachedFrom(graph, 'host/main.cpp')]);
const reached = new Map<string, Set<string>>();
function reaches(file: string, module: string): boolean {
  let modules = reached.get(file);
  if (modules === undefined) {
    modules = reachedFrom(graph, file);
    if (isEndToEnd(file)) for (const part of program) modules.add(part);
    reached.set(file, modules);
  }
  return modules.has(module);
}

/** The tests that import a module itself. */
const importers = (module: string) =>
  [...graph.modules]
    .filter((file) => isTest(file) && graph.names.get(file)?.has(module))
    .sort(
      (a, b) => Number(dirname(a) !== dirname(module)) - Number(dirname(b) !== dirname(module)) || a.localeCompare(b),
    );

/** A path of a row, from its module's folder when the file is there, else from the project's root. */
const pathIn = (module: string, name: string) =>
  isFile(join(dirname(module), name)) ? join(dirname(module), name) : name;
const shown = (module: string, file: string) =>
  `\`${file.startsWith(`${dirname(module)}/`) ? file.slice(dirname(module).length + 1) : file}\``;

/**
 * A part of a row: first the tests that import its module, then "through `x`: …" (tests that
 * reach it through the module x) and "the real program: …" (end-to-end tests).
 */
type Part =
  | { kind: 'importers' | 'program'; text: string; tests: string[] }
  | { kind: 'through'; text: string; via: string; tests: string[] }
  | { kind: 'unread'; text: string };

const rows = index
  .split('\n')
  .map((line) => /^\| `([^`]+)` \| (.*) \|$/.exec(line))
  .filter((match) => match !== null)
  .map(([, module = '', cell = '']) => {
    const parts = cell.split(/;\s*/).map((text, place): Part => {
      const names = [...text.matchAll(/`([^`]+)`/g)].map(([, name = '']) => pathIn(module, name));
      if (text.startsWith('through `')) return { kind: 'through', text, via: names[0] ?? '', tests: names.slice(1) };
      if (text.startsWith('the real program')) return { kind: 'program', text, tests: names };
      return place === 0 ? { kind: 'importers', text, tests: names } : { kind: 'unread', text };
    });
    return { module, parts };
  });
const listed = new Set(rows.map((row) => row.module));

describe('the test index', () => {
  it('has a row for every module without a test of its name', () => {
    expect(products.filter((file) => !namedTest(file) && !listed.has(file)).sort()).toEqual([]);
  });

  it('keeps no row for a module that has a test of its name', () => {
    expect([...listed].filter(namedTest)).toEqual([]);
  });

  it('names only modules and tests that are there', () => {
    const named = rows.flatMap(({ module, parts }) => [
      module,
      ...parts.flatMap((part) =>
        part.kind === 'through' ? [part.via, ...part.tests] : part.kind === 'unread' ? [] : part.tests,
      ),
    ]);
    expect(named.filter((file) => !isFile(file))).toEqual([]);
  });

  it('names first the tests that import the module', () => {
    const wrong = rows.flatMap(({ module, parts }) => {
      const expected = importers(module);
      const given = new Set(parts[0]?.kind === 'importers' ? parts[0].tests : []);
      if (given.size === expected.length && expected.every((file) => given.has(file))) return [];
      const should =
        expected.length === 0
          ? 'should start with "through `…`: …" or "the real program: …", as no test imports it'
          : `should start with ${expected.map((file) => shown(module, file)).join(', ')}`;
      return [`${module} ${should}; it starts with "${parts[0]?.text ?? ''}"`];
    });
    expect(wrong).toEqual([]);
  });

  it('names only tests that reach the module, through the module it names', () => {
    const wrong = rows.flatMap(({ module, parts }) =>
      parts.flatMap((part) => {
        if (part.kind === 'unread')
          return [`${module}: "${part.text}" is neither "through \`…\`: …" nor "the real program: …"`];
        if (part.kind === 'program')
          return [
            ...(program.has(module) ? [] : [`${module} is not part of the real program`]),
            ...part.tests
              .filter((test) => !isEndToEnd(test))
              .map((test) => `${module}: ${test} is not an end-to-end test`),
          ];
        const through = part.kind === 'through' ? [part.via] : [];
        return [
          ...through
            .filter((via) => via === module || !reachedFrom(graph, via).has(module))
            .map((via) => `${module}: ${via} does not reach it`),
          ...part.tests.filter((test) => !isTest(test)).map((test) => `${module}: ${test} is not a test`),
          ...part.tests.filter((test) => !reaches(test, module)).map((test) => `${module}: ${test} does not reach it`),
          ...through.flatMap((via) =>
            part.tests.filter((test) => !reaches(test, via)).map((test) => `${module}: ${test} does not reach ${via}`),
          ),
        ];
      }),
    );
    expect(wrong).toEqual([]);
  });
});
