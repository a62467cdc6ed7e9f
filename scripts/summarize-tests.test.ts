// The closing lines of a test run, from small reports of both runners: every failure is named
// and counted, whatever kept a test from running, and only a clean run ends green.
import { spawnSync } from 'node:child_process';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

const fixture = (name: string) => resolve(import.meta.dirname, 'fixtures', name);

function summarize(
  vitestJson: string,
  ctestXml: string,
  ...failedChecks: string[]
): { lines: string[]; code: number | null } {
  // Run from the root, so the files are named as repo/...
  const run = spawnSync(
    process.execPath,
    [resolve(import.meta.dirname, 'summarize-tests.mjs'), vitestJson, ctestXml, ...failedChecks],
    { cwd: '/', encoding: 'utf8' },
  );
  return { lines: `${run.stdout}${run.stderr}`.trim().split('\n'), code: run.status };
}

describe('the test summary', () => {
  it('names and counts a failed test, a file that did not import, a file whose setup failed and a test program not built', () => {
    expect(summarize(fixture('vitest-red.json'), fixture('ctest-red.xml'))).toEqual({
      lines: [
        'failed: repo/ui/bad.test.ts > reads the bar: AssertionError: expected 3 to be 2',
        "failed: repo/ui/unimported.test.ts: Cannot find module './gone' imported from /repo/ui/unimported.test.ts",
        'failed: repo/host/tests/e2e/started.test.ts: timed out waiting for a WebDriver session',
        'failed: ctest > host_ipc',
        'failed: ctest > host_fuzz_ipc: Unable to find executable',
        'tests: 3 passed, 5 failed, 4 skipped',
      ],
      code: 1,
    });
  });

  it('fails a run that Vitest failed for an error outside any test', () => {
    const { lines, code } = summarize(fixture('vitest-stray-error.json'), fixture('ctest-green.xml'));
    expect(lines).toHaveLength(2);
    expect(lines[0]).toMatch(/^failed: .*vitest-stray-error\.json: Vitest reports the run as failed/);
    expect(lines[1]).toBe('tests: 2 passed, 1 failed, 1 skipped');
    expect(code).toBe(1);
  });

  it('fails a run whose report is missing', () => {
    const { lines, code } = summarize(fixture('none.json'), fixture('ctest-green.xml'));
    expect(lines).toEqual([`failed: missing ${fixture('none.json')}`, 'tests: 1 passed, 1 failed, 1 skipped']);
    expect(code).toBe(1);
  });

  it('names and counts each check that failed before the tests, in a run whose tests all passed', () => {
    expect(summarize(fixture('vitest-green.json'), fixture('ctest-green.xml'), 'type check', 'eslint')).toEqual({
      lines: ['failed: check > type check', 'failed: check > eslint', 'tests: 2 passed, 2 failed, 2 skipped'],
      code: 1,
    });
  });

  it('ends green only for a run where nothing failed, skipped tests counted apart', () => {
    expect(summarize(fixture('vitest-green.json'), fixture('ctest-green.xml'))).toEqual({
      lines: ['tests: 2 passed, 0 failed, 2 skipped'],
      code: 0,
    });
  });
});
