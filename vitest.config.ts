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
    testTimeout: 60_000,
  },
});
