import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['ui/**/*.test.{ts,tsx}', 'demo/**/*.test.ts', 'tools/**/*.test.ts', 'plugins/**/*.test.ts', 'host/**/*.test.ts'],
    testTimeout: 60_000,
  },
});
