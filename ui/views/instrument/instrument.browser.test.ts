// The drawn instrument and the lanes in a real canvas in Chromium; the same checks run in
// the program's own WebKitGTK web view (host/tests/e2e/views.test.ts).
import { describe, expect, it } from 'vitest';
import { useAudioPage } from '../../testing/browser';
import { instrumentTests } from '../testing/instrument-expect';
import type { CheckRunner } from '../testing/instrument-expect';

const page = useAudioPage();

const check: CheckRunner = (name, ...args) =>
  page.run(
    async ({ load }, [n, a]) => {
      const checks = await load<Record<string, (...x: unknown[]) => unknown>>('/ui/views/testing/instrument-checks.ts');
      return checks[n]!(...a);
    },
    [name, args] as [string, unknown[]],
  ) as never;

describe('the drawn instrument in Chromium', () => {
  instrumentTests('chromium', check);

  it('reports no page errors', () => {
    expect(page.errors).toEqual([]);
  });
});
