// The scheduler's timer in the page. A timer of the page's own thread waits behind the
// drawing of display frames and is slowed to about one a second while the window is
// hidden; a worker's timer keeps its period on a thread of its own, in a hidden page too,
// and the page takes up its messages as soon as its thread is free.
import tickWorker from './scheduler-tick.worker.ts?worker&url';

/** Runs the scheduler tick every period until the returned stop is called. */
export interface TickTimer {
  start(tick: () => void, periodMs: number): () => void;
  /** How far apart ticks may come at any time, held back by other work (seconds); none for ticks that come on time. */
  readonly heldBack?: number;
}

/**
 * The page's thread takes up a worker's tick only when it is free. It has been seen to
 * take up none for 0.4–0.8 s after a start (the shell renders, the stage starts drawing
 * the moving piece) and when shown again, and, while the stage draws on a busy machine,
 * for 0.3 s (8 cores at a load of 5–7) to 1.2 s (at a load of 35–45) at any time. The
 * engine looks twice as far ahead as this allows for.
 */
const PAGE_HOLDS_BACK = 1;

/** A timer of the page's own thread. */
export const intervalTimer: TickTimer = {
  start(tick, periodMs) {
    const id = setInterval(tick, periodMs);
    return () => clearInterval(id);
  },
};

/**
 * Ticks posted by a worker of its own, made at once so that it has loaded by the first
 * start and kept between starts. Where no worker can be made, or its module fails to load,
 * the page's own interval takes over.
 */
export function workerTimer(): TickTimer {
  let worker: Worker | undefined;
  try {
    worker = typeof Worker === 'function' ? new Worker(tickWorker, { type: 'module' }) : undefined;
  } catch {
    worker = undefined;
  }
  let current: { tick: () => void; periodMs: number; stopFallback?: () => void } | undefined;
  const fallBack = (): void => {
    worker?.terminate();
    worker = undefined;
    if (current) current.stopFallback ??= intervalTimer.start(current.tick, current.periodMs);
  };
  if (worker) {
    worker.onmessage = () => current?.tick();
    worker.onerror = fallBack;
  }
  return {
    heldBack: PAGE_HOLDS_BACK,
    start(tick, periodMs) {
      const started = { tick, periodMs };
      current = started;
      if (worker) worker.postMessage(periodMs);
      else fallBack();
      return () => {
        if (current !== started) return;
        current.stopFallback?.();
        current = undefined;
        worker?.postMessage(0);
      };
    },
  };
}
