// The grand staff in a real canvas in Chromium; the same checks run in the program's own
// WebKitGTK web view (host/tests/e2e/views.test.ts).
import { describe, expect, it } from 'vitest';
import { chromiumChecks, useAudioPage } from '../../testing/browser';
import { staffTests } from '../testing/staff-expect';

const page = useAudioPage();

describe('the grand staff in Chromium', () => {
  staffTests('chromium', chromiumChecks(page, 'staff'), (name) => `/build/public/demo/${name}.velp`);

  it('reports no page errors', () => {
    expect(page.errors).toEqual([]);
  });
});
