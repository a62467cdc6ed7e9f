// The memory of a process and all its descendants, read from /proc, and the median that the
// benchmarks report.
import { closeSync, openSync, readFileSync, readSync, readdirSync } from 'node:fs';

export function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? Number.NaN;
}

function childrenOf(): Map<number, number[]> {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // gone meanwhile
    }
  }
  return children;
}

/** The process and every descendant of it. */
export function processTree(root: number): number[] {
  const children = childrenOf();
  const all = [root];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i] ?? -1) ?? []));
  return all;
}

/** Resident and proportional set sizes (kB) summed over the process tree. */
export function treeMemory(root: number): { rss: number; pss: number } {
  let rss = 0;
  let pss = 0;
  for (const pid of processTree(root)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return { rss, pss };
}

/** A process's name and its PSS (kB) by the kind of memory it is. */
export interface ProcessMemory {
  pid: number;
  name: string;
  pss: number;
  kinds: Record<string, number>;
}

/** The kind of a mapping by its path in /proc/PID/smaps. */
function kindOf(path: string): string {
  if (path === '') return 'anonymous';
  if (path === '[heap]') return 'heap';
  if (path.startsWith('[')) return 'other';
  if (path.startsWith('/memfd:')) return 'memfd';
  if (path.startsWith('/dev/dri') || path.startsWith('/dev/shm') || path.startsWith('/SYSV')) return 'shared';
  if (/\.so(\.|$)/.test(path)) return 'libraries';
  return 'files';
}

/** The process's PSS by kind of mapping; none when it is gone. */
export function processMemory(pid: number): ProcessMemory | undefined {
  try {
    const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    const kinds: Record<string, number> = {};
    let kind = 'other';
    let pss = 0;
    for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
      const header = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
      if (header) {
        kind = kindOf(header[1] ?? '');
        continue;
      }
      const got = /^Pss:\s+(\d+)/.exec(line);
      if (got) {
        const kB = Number(got[1]);
        kinds[kind] = (kinds[kind] ?? 0) + kB;
        pss += kB;
      }
    }
    return { pid, name, pss, kinds };
  } catch {
    return undefined;
  }
}

/**
 * The memory (kB) the tree would hold alone: every resident page counted once however many
 * of its processes map it. PSS splits a shared library's pages among every process on the
 * machine that maps them, so on a machine where other programs use the same libraries a
 * tree's PSS looks smaller than it is; this figure does not depend on them. Needs root
 * (page frame numbers in /proc/PID/pagemap).
 */
export function treeAlone(root: number): number {
  const frames = new Set<number>();
  const chunk = 65536;
  const entry = Buffer.alloc(8 * chunk);
  for (const pid of processTree(root)) {
    let fd: number | undefined;
    try {
      const resident = residentRanges(pid);
      fd = openSync(`/proc/${pid}/pagemap`, 'r');
      for (const [start, end] of resident) {
        for (let page = start; page < end; page += chunk) {
          const got = readSync(fd, entry, 0, Math.min(chunk, end - page) * 8, page * 8);
          for (let i = 0; i + 8 <= got; i += 8) {
            // Bit 63: present; bits 0–54: the page frame.
            const high = entry.readUInt32LE(i + 4);
            if (high & 0x80000000) frames.add((high & 0x7fffff) * 2 ** 32 + entry.readUInt32LE(i));
          }
        }
      }
    } catch {
      // gone meanwhile
    } finally {
      if (fd !== undefined) closeSync(fd);
    }
  }
  return frames.size * 4;
}

/** The page ranges [first, end) of a process's mappings that have resident pages. */
function residentRanges(pid: number): Array<[number, number]> {
  const ranges: Array<[number, number]> = [];
  let current: [number, number] | undefined;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const header = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
    if (header) {
      current = [parseInt(header[1]!, 16) / 4096, parseInt(header[2]!, 16) / 4096];
      continue;
    }
    const rss = /^Rss:\s+(\d+)/.exec(line);
    if (rss && current && Number(rss[1]) > 0) ranges.push(current);
  }
  return ranges;
}
