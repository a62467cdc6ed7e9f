import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { 'import.meta.env.VELMORA_TEST_BUILD': 'true' },
  test: {
    include: [
      'ui/**/*.test.{ts,tsx}',
      'demo/**/*.test.ts',
      'tools/**/*.test.ts',
      'plugins/**/*.test.ts',
      'host/**/*.test.ts',
      'scripts/**/*.test.ts',
    ],
    // Limits that only a hang reaches on two busy cores, above the end-to-end waits inside a
    // test or hook (a program's start waits up to a minute), so that a failure names its wait.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    expect: { poll: { timeout: 20_000 } },
  },
});
