import { availableParallelism } from 'node:os';
import { configDefaults, defineConfig } from 'vitest/config';

// The real program's checks under Xvfb: one file at a time on a two-core machine (Vitest's
// usual one worker fewer than the cores), so that the program under test has the cores.
const endToEnd = ['host/tests/e2e/**/*.test.ts', 'plugins/*/tests/e2e/**/*.test.ts'];

export default defineConfig({
  define: { 'import.meta.env.VELMORA_TEST_BUILD': 'true' },
  test: {
    // Limits that only a hang reaches on two busy cores, above the end-to-end waits inside a
    // test or hook (a program's start waits up to a minute), so that a failure names its wait.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    expect: { poll: { timeout: 20_000 } },
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          include: [
            'ui/**/*.test.{ts,tsx}',
            'demo/**/*.test.ts',
            'tools/**/*.test.ts',
            'plugins/**/*.test.ts',
            'host/**/*.test.ts',
            'scripts/**/*.test.ts',
          ],
          exclude: [...configDefaults.exclude, ...endToEnd],
          // The Node and Chromium files wait on imports, a dev server and a browser often
          // enough that two of them share two cores well; they run before the real program's.
          maxWorkers: Math.max(2, availableParallelism() - 1),
          sequence: { groupOrder: 0 },
        },
      },
      { extends: true, test: { name: 'e2e', include: endToEnd, sequence: { groupOrder: 1 } } },
    ],
  },
});
