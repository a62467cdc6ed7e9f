// Adds up the counts of both test runners into one closing line.
import { existsSync, readFileSync } from 'node:fs';

const [vitestJson, ctestXml] = process.argv.slice(2);
let passed = 0;
let failed = 0;
let skipped = 0;

if (existsSync(vitestJson)) {
  const report = JSON.parse(readFileSync(vitestJson, 'utf8'));
  passed += report.numPassedTests;
  // A test file that fails before any of its tests runs (an import that does not resolve)
  // counts no failed test of its own, so it is counted here as one failure.
  const brokenFiles = (report.testResults ?? []).filter((file) => file.status === 'failed' && file.assertionResults.length === 0);
  failed += report.numFailedTests + brokenFiles.length;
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
} else {
  console.error(`missing ${ctestXml}`);
  failed += 1;
}

console.log(`tests: ${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed === 0 ? 0 : 1);
