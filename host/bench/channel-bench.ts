// What a byte body on the web view's message channel costs the program's own process: a page
// that knows the IPC key posts an envelope whose payload is an array, as the bridge does once
// the IPC scheme fails, and the figures are the page's wait, the process's resident memory
// before, its peak while the host took the body, and after. Needs the test build
// (-DVELMORA_TESTS=ON). Run: npx tsx host/bench/channel-bench.ts [--unread] [case ...]
//   cases: dense (66 million bytes to a command that takes JSON), sparse (an array with no
//   elements and the longest length to write_recording), holey (the same, 2^24 long), wide (4 million numbers that are not
//   bytes, each 24 characters as text), held (64 MiB of bytes written into a recording);
//   --unread sends each to a command that does not exist, refused before the host reads the
//   body: what the web view's own handing over costs.
import { readFileSync, writeFileSync } from 'node:fs';

import { caughtInvokeKey, launchProgram, openWorkspace, type Program } from '../tests/e2e/harness';

interface Case {
  readonly command: string;
  /** The payload, a script expression made in the page. */
  readonly payload: string;
  /** The envelope's headers besides the content type, a script expression (`id` is a recording's). */
  readonly headers: string;
}

const cases: Record<string, Case> = {
  dense: {
    command: 'plugin:plinket|configure',
    payload: 'Array.from(new Uint8Array(66_000_000).fill(7))',
    headers: '{}',
  },
  sparse: {
    command: 'plugin:fs|write_recording',
    payload: '(() => { const a = []; a.length = 2 ** 32 - 1; return a; })()',
    headers: "{ recording: id, position: '0' }",
  },
  holey: {
    command: 'plugin:fs|write_recording',
    payload: '(() => { const a = []; a.length = 2 ** 24; return a; })()',
    headers: "{ recording: id, position: '0' }",
  },
  // Numbers that are no bytes and whose text is long: 24 characters each.
  wide: {
    command: 'plugin:fs|write_recording',
    payload: 'Array(4_000_000).fill(-1.2345678901234567e-300)',
    headers: "{ recording: id, position: '0' }",
  },
  held: {
    command: 'plugin:fs|write_recording',
    payload: 'Array.from(new Uint8Array(64 * 1024 * 1024).fill(7))',
    headers: "{ recording: id, position: '0' }",
  },
};

function memory(pid: number, field: 'VmRSS' | 'VmHWM'): number {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(status)?.[1]) / 1024;
}

async function measure(program: Program, name: string, given: Case): Promise<void> {
  const { session } = program;
  const pid = program.child.pid ?? 0;
  const key = await caughtInvokeKey(session);
  await session.run(
    `const id = await window.velmoraHost.invoke('plugin:fs|create_recording');
     window.__envelope = { cmd: args[0], key: args[1],
       options: { headers: { ...${given.headers}, 'Content-Type': 'application/octet-stream' } }, payload: ${given.payload} };
     return null;`,
    given.command,
    key,
  );
  await new Promise((done) => setTimeout(done, 2000));
  const before = memory(pid, 'VmRSS');
  writeFileSync(`/proc/${pid}/clear_refs`, '5'); // the peak starts again from here
  const outcome = await session.run<{ posted: number; answered: number; reply: string }>(`
    const started = performance.now();
    const answer = window.webkit.messageHandlers.velmoraIpc.postMessage(window.__envelope);
    const posted = performance.now() - started;
    const reply = await answer.then((reply) => JSON.stringify(reply), (error) => 'refused: ' + String(error?.message ?? error));
    return { posted, answered: performance.now() - started, reply };`);
  const peak = memory(pid, 'VmHWM');
  await session.run('delete window.__envelope; return null;');
  let after = memory(pid, 'VmRSS');
  for (let waited = 0; waited < 20_000 && after > before + 64; waited += 500) {
    await new Promise((done) => setTimeout(done, 500));
    after = memory(pid, 'VmRSS');
  }
  console.log(
    `${name} to ${given.command}: ${outcome.reply}\n` +
      `  the page held ${(outcome.posted / 1000).toFixed(2)} s posting, answered after ${(outcome.answered / 1000).toFixed(2)} s; ` +
      `the program's process ${before.toFixed(0)} MB before, peak ${peak.toFixed(0)} MB (+${(peak - before).toFixed(0)}), ` +
      `${after.toFixed(0)} MB after`,
  );
}

async function main(): Promise<void> {
  const unread = process.argv.includes('--unread');
  const chosen = process.argv.slice(2).filter((option) => option !== '--unread');
  const names = chosen.length > 0 ? chosen : Object.keys(cases);
  const { display, home, close } = await openWorkspace();
  try {
    for (const name of names) {
      const given = cases[name];
      if (!given) throw new Error(`no case ${name}; cases: ${Object.keys(cases).join(', ')}`);
      // Each case in a fresh program, so that one's leftovers do not count in the next.
      const program = await launchProgram(display, home);
      try {
        await program.session.setScriptTimeout(600_000);
        await measure(program, name, unread ? { ...given, command: 'plugin:nowhere|configure' } : given);
      } finally {
        await program.stop();
      }
    }
  } finally {
    await close();
  }
}

await main();
