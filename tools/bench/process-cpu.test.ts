import { describe, expect, it } from 'vitest';
import { cpuShares, sharesLine, type CpuSample, type ThreadTime } from './process-cpu';

const sample = (entries: Array<[string, ThreadTime]>): CpuSample => new Map(entries);

describe('the CPU shares of a process tree', () => {
  const before = sample([
    ['10/10', { process: 'window', thread: 'window', spent: 5 }],
    ['10/11', { process: 'window', thread: 'llvmpipe-0', spent: 1 }],
    ['10/12', { process: 'window', thread: 'llvmpipe-1', spent: 1 }],
    ['20/20', { process: 'page', thread: 'page', spent: 3 }],
    ['30/30', { process: 'idle', thread: 'idle', spent: 7 }],
  ]);
  const after = sample([
    ['10/10', { process: 'window', thread: 'window', spent: 7 }],
    ['10/11', { process: 'window', thread: 'llvmpipe-0', spent: 1.5 }],
    ['10/12', { process: 'window', thread: 'llvmpipe-1', spent: 1.5 }],
    // Started between the samples: all its time counts.
    ['20/21', { process: 'page', thread: 'worker', spent: 0.4 }],
    ['20/20', { process: 'page', thread: 'page', spent: 5 }],
    ['30/30', { process: 'idle', thread: 'idle', spent: 7 }],
    // A second process of one name adds to the first.
    ['40/40', { process: 'page', thread: 'page', spent: 0.6 }],
  ]);
  const shares = cpuShares(before, after, 4);

  it('gives each process its share of a core, busiest first, and leaves idle ones out', () => {
    expect(shares.map((p) => [p.process, p.share])).toEqual([
      ['window', 0.75],
      ['page', 0.75],
    ]);
  });

  it('sums threads of one name and the numbered threads of a pool as one', () => {
    expect(shares[0]!.threads).toEqual([
      { thread: 'window', share: 0.5 },
      { thread: 'llvmpipe-*', share: 0.25 },
    ]);
    expect(shares[1]!.threads).toEqual([
      { thread: 'page', share: 0.65 },
      { thread: 'worker', share: 0.1 },
    ]);
  });

  it('prints each process with its busiest threads', () => {
    expect(sharesLine(shares)).toBe('window 75 % (window 50 %, llvmpipe-* 25 %); page 75 % (page 65 %, worker 10 %)');
  });
});
