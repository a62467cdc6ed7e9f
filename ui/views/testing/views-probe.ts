// Built only into test builds of the interface: hands the drawn instrument's, the staff's
// and the stage's scenes, checks and benchmarks, and the reader's and the layout's
// timings, to the end-to-end tests and benchmarks, which run them in the program's own
// web view.
import * as model from '../../model/testing/read-timing';
import * as bench from './instrument-bench';
import * as instrument from './instrument-checks';
import * as layout from './layout-timing';
import * as staff from './staff-checks';
import * as stage from './stage-bench';
import * as stageChecks from './stage-checks';

Object.assign(globalThis, { velmoraViews: { instrument, bench, staff, stage, stageChecks, model, layout } });
