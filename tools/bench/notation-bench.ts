// Figures for the grand-staff layout in Node: `layoutNotation` of the plain and the dense
// generated pieces at 1/16, 1/4 and all of their 20,000 presses (growth ×4 and ×16), in
// every chord-notes mode at full length. Prints timings only.
// Run: npx tsx --expose-gc tools/bench/notation-bench.ts
import { loadavg } from 'node:os';
import { layoutReport, layoutTimes } from '../../ui/views/testing/layout-timing';

const collect: () => void = (globalThis as { gc?: () => void }).gc ?? (() => undefined);

console.log(
  `layoutNotation in Node (load ${loadavg()
    .map((l) => l.toFixed(1))
    .join(', ')})`,
);
for (const line of layoutReport(layoutTimes(15, collect))) console.log(line);
