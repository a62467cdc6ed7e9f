// Built only into test builds of the interface: hands the drawn instrument's scenes,
// checks and benchmark to the end-to-end tests and benchmarks, which run them in the
// program's own web view.
import * as bench from './instrument-bench';
import * as instrument from './instrument-checks';

Object.assign(globalThis, { velmoraViews: { instrument, bench } });
