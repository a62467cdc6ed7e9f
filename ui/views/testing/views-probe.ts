// Built only into test builds of the interface: installs the drawn instrument's, the staff's
// and the stage's page checks, and hands their benchmarks and the reader's and the layout's
// timings to the benchmarks, which run them in the program's own web view.
import { installChecks } from '../../testing/page-checks';
import * as model from '../../model/testing/read-timing';
import * as bench from './instrument-bench';
import * as instrument from './instrument-checks';
import * as layout from './layout-timing';
import * as staff from './staff-checks';
import * as stage from './stage-bench';
import * as stageChecks from './stage-checks';

installChecks({ instrument, staff, stage: stageChecks });
Object.assign(globalThis, { velmoraViews: { bench, stage, model, layout } });
