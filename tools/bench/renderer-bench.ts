// The window's renderer, measured in the real program while Ode to Joy plays: display frames a
// second and the memory (PSS) of the window process and of the whole tree, for each of GTK's
// renderers given by name and for the program's own choice (what it logs is printed).
// Run: npx tsx tools/bench/renderer-bench.ts [seconds] [renderer ...]   e.g. gl cairo
import { execSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

import { median, treeMemory } from '../../host/bench/process-tree';
import { inProgram, playDemo } from './bench-start';
import { countFrames } from './page-frames';

const seconds = Number(process.argv[2] ?? 10);
const named = process.argv.slice(3);
const choices = [undefined, ...(named.length > 0 ? named : ['gl', 'ngl', 'vulkan', 'cairo'])];

interface Figures {
  chosen: string;
  frames: number;
  longest: number;
  windowPss: number;
  treePss: number;
}

async function measure(renderer: string | undefined): Promise<Figures> {
  const env: NodeJS.ProcessEnv = { G_MESSAGES_DEBUG: 'velmora-player' };
  if (renderer !== undefined) env.GSK_RENDERER = renderer;
  return inProgram({ probe: null, env: () => env }, async ({ program }) => {
    const { session } = program;
    await playDemo(session, 'ode-to-joy');
    const root = program.child.pid ?? 0;
    const windowPss: number[] = [];
    const treePss: number[] = [];
    const sampler = setInterval(() => {
      windowPss.push(processPss(root));
      treePss.push(treeMemory(root).pss);
    }, 500);
    const played = await session.run<{ frames: number; longest: number }>(
      `${countFrames}
       return await countFrames(args[0]);`,
      seconds,
    );
    clearInterval(sampler);
    const chosen = /window renderer: (.*)/.exec(program.stderr())?.[1] ?? '(not logged)';
    return { chosen, ...played, windowPss: median(windowPss) / 1024, treePss: Math.max(...treePss) / 1024 };
  });
}

/** PSS (kB) of the process itself, without its children. */
function processPss(pid: number): number {
  try {
    return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

console.log(`load: ${execSync('uptime').toString().trim()}`);
for (const renderer of choices) {
  const got = await measure(renderer);
  console.log(
    `${(renderer ?? 'own choice').padEnd(10)} frames ${got.frames.toFixed(1)}/s (longest gap ${Math.round(got.longest)} ms), ` +
      `window process PSS ${Math.round(got.windowPss)} MB, tree PSS peak ${Math.round(got.treePss)} MB; logged: ${got.chosen}`,
  );
}
console.log(`load: ${execSync('uptime').toString().trim()}`);
