// Adds up the counts of both test runners into one closing line, after the names of the
// failed tests: a log read from its end then tells what failed without the runners' reports.
import { existsSync, readFileSync } from 'node:fs';
import { relative } from 'node:path';

const [vitestJson, ctestXml] = process.argv.slice(2);
let passed = 0;
let failed = 0;
let skipped = 0;
const failures = [];
const firstLine = (text) => (text ?? '').split('\n').find((line) => line.trim() !== '')?.trim().slice(0, 200) ?? '';

if (existsSync(vitestJson)) {
  const report = JSON.parse(readFileSync(vitestJson, 'utf8'));
  passed += report.numPassedTests;
  // A test file that fails before any of its tests runs (an import that does not resolve)
  // counts no failed test of its own, so it is counted here as one failure.
  const brokenFiles = (report.testResults ?? []).filter((file) => file.status === 'failed' && file.assertionResults.length === 0);
  failed += report.numFailedTests + brokenFiles.length;
  for (const file of report.testResults ?? []) {
    const name = relative(process.cwd(), file.name);
    for (const test of file.assertionResults) {
      if (test.status === 'failed') failures.push(`${name} > ${test.fullName}: ${firstLine(test.failureMessages?.[0])}`);
    }
    if (file.status === 'failed' && file.assertionResults.length === 0) failures.push(`${name}: ${firstLine(file.message)}`);
  }
  skipped += report.numPendingTests + report.numTodoTests;
} else {
  console.error(`missing ${vitestJson}`);
  failed += 1;
}

if (existsSync(ctestXml)) {
  const xml = readFileSync(ctestXml, 'utf8');
  const suite = /<testsuite\b[^>]*>/.exec(xml)?.[0] ?? '';
  const attr = (name) => Number(new RegExp(`\\b${name}="(\\d+)"`).exec(suite)?.[1] ?? 0);
  const total = attr('tests');
  const bad = attr('failures') + attr('errors');
  const skip = attr('skipped') + attr('disabled');
  passed += total - bad - skip;
  failed += bad;
  skipped += skip;
  for (const [, name] of xml.matchAll(/<testcase\b[^>]*\bname="([^"]*)"[^>]*\bstatus="fail"/g)) failures.push(`ctest > ${name}`);
} else {
  console.error(`missing ${ctestXml}`);
  failed += 1;
}

for (const failure of failures) console.log(`failed: ${failure}`);
console.log(`tests: ${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed === 0 ? 0 : 1);
