// How long saving a recording takes in the real program (test build): the page writes a file
// of the given size into a recording's file as the recorder does, in blocks through the host,
// then the native save dialog moves it to a folder on the same file system (a rename) or, with
// "copy", to one on another (/dev/shm).
// Run: npx tsx tools/bench/video-save-bench.ts [megabytes] [rename|copy]
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';

import { answerSaveDialog, launchProgram, openWorkspace, waitFor, waitForWindow } from '../../host/tests/e2e/harness';

const megabytes = Number(process.argv[2] ?? 1024);
const mode = process.argv[3] ?? 'rename';

const workspace = await openWorkspace();
const program = await launchProgram(workspace.display, workspace.home);
const folder = mode === 'copy' ? mkdtempSync('/dev/shm/velmora-save-') : workspace.home;
try {
  await program.session.run(
    `window.__written = (async () => {
       const id = await velmoraHost.invoke('plugin:fs|create_recording');
       const block = new Uint8Array(4 * 1024 * 1024).fill(7);
       const began = performance.now();
       for (let at = 0; at < args[0] * 1024 * 1024; at += block.length)
         await velmoraHost.invoke('plugin:fs|write_recording', block, { headers: { recording: id, position: String(at) } });
       return { id, ms: performance.now() - began };
     })().then((done) => (window.__done = done), (error) => (window.__done = { error: String(error) }));
     return null;`,
    megabytes,
  );
  const written = await waitFor(
    'the file to be written',
    async () =>
      (await program.session.run<{ id: string; ms: number; error?: string } | null>('return window.__done ?? null;')) ??
      undefined,
    600_000,
  );
  if (written.error) throw new Error(written.error);
  const path = join(folder, 'bench.mp4');
  await program.session.run(
    `window.__saved = velmoraHost.invoke('plugin:dialog|save', { options: { defaultPath: args[1], recording: args[0] } }); return null;`,
    written.id,
    path,
  );
  // Timed from the dialog's acceptance, with the path already proposed.
  await waitForWindow(workspace.display, 'Save File');
  const answered = Date.now();
  const saved = await answerSaveDialog(workspace.display, program, { accept: true });
  const savedMs = Date.now() - answered;
  if (saved !== path) throw new Error(`the dialog answered ${String(saved)}`);
  console.log(
    `${megabytes} MB written through the host in ${(written.ms / 1000).toFixed(1)} s (${((megabytes / written.ms) * 1000).toFixed(0)} MB/s)`,
  );
  console.log(
    `dialog answer to saved file (${mode === 'copy' ? 'a copy to another file system' : 'a rename'}): ${savedMs} ms, ${(statSync(path).size / 1024 / 1024).toFixed(0)} MB`,
  );
} finally {
  await program.stop();
  await workspace.close();
  if (mode === 'copy') rmSync(folder, { recursive: true, force: true });
}
