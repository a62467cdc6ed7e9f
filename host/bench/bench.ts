// Figures for the native host: start to the page's first script (warm), peak memory of the
// whole process tree, an IPC round trip and a 50 MB write_recording. Needs the test build
// (-DVELMORA_TESTS=ON). Run: npx tsx host/bench/bench.ts [runs]
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';

import {
  type Display,
  launchProgram,
  openWorkspace,
  registerTestOpener,
  startPlain,
  waitFor,
} from '../tests/e2e/harness';
import { median, treeMemory } from './process-tree';

const runs = Number(process.argv[2] ?? 5);

// The page's first script reports the wall-clock time through the link opener.
async function startupRun(
  display: Display,
  home: string,
): Promise<{ documentStart: number; loaded: number; rss: number; pss: number }> {
  const opened = registerTestOpener(home);
  rmSync(opened, { force: true });
  const started = Date.now();
  const program = startPlain(
    display,
    home,
    `const documentStart = Date.now();
     addEventListener('DOMContentLoaded', () => {
       window.velmoraHost.invoke('plugin:opener|open_url',
         { url: 'https://velmora.kestrune.com/?t=' + documentStart + ',' + Date.now() });
     });`,
  );
  let peak = { rss: 0, pss: 0 };
  const pid = program.pid;
  const sampler = setInterval(() => {
    if (pid === undefined) return;
    const now = treeMemory(pid);
    if (now.rss > peak.rss) peak = now;
  }, 50);
  await waitFor(
    'the first script',
    () => (existsSync(opened) && readFileSync(opened, 'utf8').includes(',') ? true : undefined),
    30_000,
  );
  // Let the page settle so the peak covers a whole idle start.
  await new Promise((done) => setTimeout(done, 3000));
  clearInterval(sampler);
  const [documentStart = 0, loaded = 0] = (/t=(\d+),(\d+)/.exec(readFileSync(opened, 'utf8')) ?? [])
    .slice(1)
    .map(Number);
  await program.stop();
  return { documentStart: documentStart - started, loaded: loaded - started, ...peak };
}

async function main(): Promise<void> {
  if (!spawnSync('which', ['Xvfb']).stdout.length) throw new Error('Xvfb is needed');
  const { display, home, close } = await openWorkspace();
  try {
    const starts: Awaited<ReturnType<typeof startupRun>>[] = [];
    await startupRun(display, home); // warms the caches
    for (let i = 0; i < runs; i++) starts.push(await startupRun(display, home));
    console.log(
      `start to first page script (warm, median of ${runs}): ${median(starts.map((s) => s.documentStart))} ms`,
    );
    console.log(`start to DOMContentLoaded (warm, median of ${runs}): ${median(starts.map((s) => s.loaded))} ms`);
    console.log(
      `peak memory of the process tree: RSS ${Math.round(Math.max(...starts.map((s) => s.rss)) / 1024)} MB, ` +
        `PSS ${Math.round(Math.max(...starts.map((s) => s.pss)) / 1024)} MB`,
    );

    const program = await launchProgram(display, home);
    try {
      const trip = await program.session.run<{ median: number; mean: number }>(`
        const times = [];
        for (let i = 0; i < 300; i++) {
          const t = performance.now();
          await window.velmoraHost.invoke('plugin:window|set_fullscreen', { label: 'main', value: false });
          times.push(performance.now() - t);
        }
        times.sort((a, b) => a - b);
        return { median: times[150], mean: times.reduce((a, b) => a + b, 0) / times.length };`);
      console.log(
        `IPC round trip (set_fullscreen, 300 calls): median ${trip.median.toFixed(2)} ms, mean ${trip.mean.toFixed(2)} ms`,
      );

      const write = await program.session.run<number>(`
        const bytes = new Uint8Array(50 * 1024 * 1024);
        for (let i = 0; i < bytes.length; i += 4096) bytes[i] = i & 255;
        const id = await window.velmoraHost.invoke('plugin:fs|create_recording');
        const t = performance.now();
        await window.velmoraHost.invoke('plugin:fs|write_recording', bytes, { headers: { recording: id, position: '0' } });
        return performance.now() - t;`);
      console.log(`write_recording of 50 MB: ${write.toFixed(0)} ms`);

      // What a refused body costs the program's own process: WebKit hands the body over whole,
      // so it is copied before the host can refuse it.
      await program.session.setScriptTimeout(300_000);
      const pid = program.child.pid ?? 0;
      const memory = (field: string) =>
        Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1]) / 1024;
      for (const megabytes of [100, 400]) {
        writeFileSync(`/proc/${pid}/clear_refs`, '5'); // the peak starts again from now
        const before = memory('VmRSS');
        const refusal = await program.session.run<string>(
          `
          const bytes = new Uint8Array(args[1] * 1000 * 1000);
          for (let i = 0; i < bytes.length; i += 4096) bytes[i] = i & 255;
          try { await window.velmoraHost.invoke('plugin:fs|write_recording', bytes, { headers: { recording: 'never-made', position: '0' } }); return 'written'; }
          catch (error) { return String(error); }`,
          null,
          megabytes,
        );
        console.log(
          `a refused body of ${megabytes} MB (${refusal}): the program's process from ${before.toFixed(0)} MB ` +
            `to a peak of ${memory('VmHWM').toFixed(0)} MB, ${memory('VmRSS').toFixed(0)} MB after`,
        );
      }
    } finally {
      await program.stop();
    }
  } finally {
    await close();
  }
}

await main();
