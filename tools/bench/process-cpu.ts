// The CPU time a process tree spends, read from /proc, by process and by thread: tells which
// process (the window's, the page's, the X server) a display frame's time goes to.
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { processTree } from '../../host/bench/process-tree';

const ticksPerSecond = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout.trim()) || 100;

/** One thread's user and system time so far, in seconds. */
export interface ThreadTime {
  readonly process: string;
  readonly thread: string;
  readonly spent: number;
}

/** Thread times by "pid/tid", for every process under `root`. */
export type CpuSample = ReadonlyMap<string, ThreadTime>;

function nameAndFields(stat: string): [string, string[]] {
  return [stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')), stat.slice(stat.lastIndexOf(')') + 2).split(' ')];
}

export function cpuSample(root: number): CpuSample {
  const sample = new Map<string, ThreadTime>();
  for (const pid of processTree(root)) {
    try {
      const [process] = nameAndFields(readFileSync(`/proc/${pid}/stat`, 'utf8'));
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const [thread, fields] = nameAndFields(readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8'));
        // utime and stime, the 14th and 15th fields of the line.
        const ticks = Number(fields[11]) + Number(fields[12]);
        sample.set(`${pid}/${tid}`, { process, thread, spent: ticks / ticksPerSecond });
      }
    } catch {
      // gone meanwhile
    }
  }
  return sample;
}

/** A process's share of one core between two samples, with its threads' shares, busiest first. */
export interface ProcessShare {
  readonly process: string;
  readonly share: number;
  readonly threads: ReadonlyArray<{ readonly thread: string; readonly share: number }>;
}

/**
 * The shares of one core each process took from `before` to `after`, `seconds` apart, busiest
 * first; processes of one name are summed, and so are threads of one name within them (the
 * rasteriser's numbered threads as one).
 */
export function cpuShares(before: CpuSample, after: CpuSample, seconds: number): ProcessShare[] {
  const byProcess = new Map<string, Map<string, number>>();
  for (const [key, time] of after) {
    const spent = (time.spent - (before.get(key)?.spent ?? 0)) / seconds;
    const threads = byProcess.get(time.process) ?? new Map<string, number>();
    const thread = time.thread.replace(/-\d+$/, '-*');
    threads.set(thread, (threads.get(thread) ?? 0) + spent);
    byProcess.set(time.process, threads);
  }
  const shares = [...byProcess].map(([process, threads]) => ({
    process,
    share: [...threads.values()].reduce((sum, share) => sum + share, 0),
    threads: [...threads]
      .map(([thread, share]) => ({ thread, share }))
      .filter((thread) => thread.share > 0)
      .sort((a, b) => b.share - a.share),
  }));
  return shares.filter((process) => process.share > 0).sort((a, b) => b.share - a.share);
}

/** The shares as one line: each process over 2 % of a core with its three busiest threads. */
export function sharesLine(shares: readonly ProcessShare[]): string {
  const percent = (share: number) => `${Math.round(share * 100)} %`;
  return shares
    .filter((process) => process.share >= 0.02)
    .map(
      (process) =>
        `${process.process} ${percent(process.share)} (${process.threads
          .slice(0, 3)
          .map((thread) => `${thread.thread} ${percent(thread.share)}`)
          .join(', ')})`,
    )
    .join('; ');
}
