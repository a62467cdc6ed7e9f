// Adds up the counts of both test runners into one closing line, after the names of the
// failed tests: a log read from its end then tells what failed without the runners' reports.
// Whatever kept tests from running (a file that does not import, a hook that failed, an error
// outside any test, a test program that was not built) counts as a failure too, so the line
// never reads green for a run that was not. Any further arguments name checks that failed
// before the tests ran (the type check, formatting, linting); each counts as a failure.
import { existsSync, readFileSync } from 'node:fs';
import { relative } from 'node:path';

const [vitestJson, ctestXml, ...failedChecks] = process.argv.slice(2);
let passed = 0;
let failed = 0;
let skipped = 0;
const failures = [];
const firstLine = (text) =>
  (text ?? '')
    .split('\n')
    .find((line) => line.trim() !== '')
    ?.trim()
    .slice(0, 200) ?? '';
const fail = (what) => {
  failed += 1;
  failures.push(what);
};

for (const check of failedChecks) fail(`check > ${check}`);

if (existsSync(vitestJson)) {
  const report = JSON.parse(readFileSync(vitestJson, 'utf8'));
  let failedHere = 0;
  for (const file of report.testResults ?? []) {
    const name = relative(process.cwd(), file.name);
    let failedTests = 0;
    for (const test of file.assertionResults ?? []) {
      if (test.status === 'passed') passed += 1;
      else if (test.status === 'failed') {
        failedTests += 1;
        fail(`${name} > ${test.fullName}: ${firstLine(test.failureMessages?.[0])}`);
      } else skipped += 1;
    }
    // A file that failed with no failed test of its own did not import, or a hook or a
    // describe block threw: its tests were not run (or were all skipped).
    if (file.status === 'failed' && failedTests === 0)
      fail(`${name}: ${firstLine(file.message) || 'the file failed outside its tests'}`);
    failedHere += failedTests + (file.status === 'failed' && failedTests === 0 ? 1 : 0);
  }
  // Vitest also fails a run for errors that no file owns (one thrown after its test ended).
  if (report.success === false && failedHere === 0)
    fail(`${vitestJson}: Vitest reports the run as failed (an error outside the tests; see its log)`);
} else {
  fail(`missing ${vitestJson}`);
}

if (existsSync(ctestXml)) {
  const xml = readFileSync(ctestXml, 'utf8');
  for (const [, attributes, body] of xml.matchAll(/<testcase\b([^>]*?)(?:\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const attribute = (key) => new RegExp(`\\b${key}="([^"]*)"`).exec(attributes)?.[1] ?? '';
    const name = attribute('name');
    const status = attribute('status');
    const skipMessage = /<skipped\b[^>]*\bmessage="([^"]*)"/.exec(body ?? '')?.[1] ?? '';
    if (status === 'run') passed += 1;
    else if (status === 'disabled') skipped += 1;
    // A test skips itself by its skip exit code or output; any other "not run" (a test
    // program that was not built, a fixture that failed) is a failure.
    else if (status === 'notrun' && skipMessage.startsWith('SKIP_')) skipped += 1;
    else fail(`ctest > ${name}${status === 'fail' ? '' : `: ${skipMessage || status}`}`);
  }
} else {
  fail(`missing ${ctestXml}`);
}

for (const failure of failures) console.log(`failed: ${failure}`);
console.log(`tests: ${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed === 0 ? 0 : 1);
