// The page checks, by group: each group is a module of checks that run in a page and answer
// plain JSON. The Chromium tests load a group's module from the dev server; the test build's
// probes install the same modules as `velmoraChecks`, where the end-to-end tests call them.
// Both call a check through `checkRunner`, so its name, arguments and result are typed here.
import type * as engine from '../audio/testing/engine-checks';
import type * as instrument from '../views/testing/instrument-checks';
import type * as staff from '../views/testing/staff-checks';
import type * as stage from '../views/testing/stage-checks';

export interface PageChecks {
  engine: typeof engine;
  instrument: typeof instrument;
  staff: typeof staff;
  stage: typeof stage;
}

export type CheckGroup = keyof PageChecks;

/** Each group's module, as the dev server serves it from the project folder. */
export const checkModules: Record<CheckGroup, string> = {
  engine: '/ui/audio/testing/engine-checks.ts',
  instrument: '/ui/views/testing/instrument-checks.ts',
  staff: '/ui/views/testing/staff-checks.ts',
  stage: '/ui/views/testing/stage-checks.ts',
};

export type CheckName<G extends CheckGroup> = keyof PageChecks[G] & string;

type CheckOf<G extends CheckGroup, K extends CheckName<G>> = PageChecks[G][K] extends (
  ...args: infer A extends unknown[]
) => infer R
  ? { args: A; result: Awaited<R> }
  : never;

export type CheckArgs<G extends CheckGroup, K extends CheckName<G>> = CheckOf<G, K>['args'];
export type CheckResult<G extends CheckGroup, K extends CheckName<G>> = CheckOf<G, K>['result'];

/** Runs one check of a group in a page and answers its result. */
export type CheckRunner<G extends CheckGroup> = <K extends CheckName<G>>(
  name: K,
  ...args: CheckArgs<G, K>
) => Promise<CheckResult<G, K>>;

/** Carries a check's group, name and arguments into a page and brings its JSON result back. */
export type CheckCarrier = (group: CheckGroup, name: string, args: unknown[]) => Promise<unknown>;

/** The typed runner of a group's checks over a carrier to some page. */
export function checkRunner<G extends CheckGroup>(group: G, carry: CheckCarrier): CheckRunner<G> {
  return <K extends CheckName<G>>(name: K, ...args: CheckArgs<G, K>) => carry(group, name, args);
}

/** Installs a probe's groups in the page beside those another probe installed. */
export function installChecks(groups: Partial<PageChecks>): void {
  const page = globalThis as { velmoraChecks?: Partial<PageChecks> };
  page.velmoraChecks = { ...page.velmoraChecks, ...groups };
}
