import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['ui/**/*.test.{ts,tsx}', 'tools/**/*.test.ts', 'plugins/**/*.test.ts', 'host/**/*.test.ts'],
    testTimeout: 60_000,
  },
});
