// The drawn instrument and the lanes in a real canvas in Chromium; the same checks run in
// the program's own WebKitGTK web view (host/tests/e2e/views.test.ts).
import { describe, expect, it } from 'vitest';
import { chromiumChecks, useAudioPage } from '../../testing/browser';
import { instrumentTests } from '../testing/instrument-expect';

const page = useAudioPage();

describe('the drawn instrument in Chromium', () => {
  instrumentTests('chromium', chromiumChecks(page, 'instrument'));

  it('reports no page errors', () => {
    expect(page.errors).toEqual([]);
  });
});
