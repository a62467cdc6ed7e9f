// The grand staff in a real canvas in Chromium; the same checks run in the program's own
// WebKitGTK web view (host/tests/e2e/views.test.ts).
import { describe, expect, it } from 'vitest';
import { useAudioPage } from '../../testing/browser';
import { staffTests } from '../testing/staff-expect';
import type { StaffCheckRunner } from '../testing/staff-expect';

const page = useAudioPage();

const check: StaffCheckRunner = (name, ...args) =>
  page.run(
    async ({ load }, [n, a]) => {
      const checks = await load<Record<string, (...x: unknown[]) => unknown>>('/ui/views/testing/staff-checks.ts');
      return checks[n]!(...a);
    },
    [name, args] as [string, unknown[]],
  ) as never;

describe('the grand staff in Chromium', () => {
  staffTests('chromium', check, (name) => `/build/public/demo/${name}.velp`);

  it('reports no page errors', () => {
    expect(page.errors).toEqual([]);
  });
});
