// The index of where modules are tested (TESTING.md) against the tree: every product module
// without a test of its name has its row, and every file the index names is there.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

const root = resolve(import.meta.dirname, '..');
const index = readFileSync(join(root, 'TESTING.md'), 'utf8');

const isTest = (file: string) => /\.test\.tsx?$/.test(file);

/** The interface's product modules: neither tests, test helpers, type declarations nor folder entries. */
const products = readdirSync(join(root, 'ui'), { recursive: true, encoding: 'utf8' })
  .map((name) => `ui/${name}`)
  .filter((file) => /\.tsx?$/.test(file) && !isTest(file) && !file.includes('/testing/'))
  .filter((file) => !file.endsWith('.d.ts') && !file.endsWith('/index.ts'));

const namedTest = (file: string) =>
  ['.test.ts', '.test.tsx', '.browser.test.ts', '.browser.test.tsx'].some((ending) =>
    existsSync(join(root, file.replace(/\.tsx?$/, ending))),
  );

/** The module of each row, and every path the rows name. */
const rows = index.split('\n').filter((line) => line.startsWith('| `'));
const listed = new Set(rows.map((row) => /^\| `([^`]+)`/.exec(row)?.[1]));
const named = rows.flatMap((row) => [...row.matchAll(/`([^`]+\.tsx?)`/g)].map((match) => match[1] ?? ''));

describe('the test index', () => {
  it('has a row for every module without a test of its name', () => {
    expect(products.filter((file) => !namedTest(file) && !listed.has(file))).toEqual([]);
  });

  it('names only modules and tests that are there', () => {
    expect(named.filter((file) => !existsSync(join(root, file)))).toEqual([]);
  });

  it('keeps no row for a module that has a test of its name', () => {
    expect([...listed].filter((file) => file !== undefined && namedTest(file))).toEqual([]);
  });
});
