// Built only into test builds of the interface: hands the drawn instrument's scenes and
// checks to the end-to-end tests, which run them in the program's own web view.
import * as instrument from './instrument-checks';

Object.assign(globalThis, { velmoraViews: { instrument } });
