// Built only into test builds of the interface: hands the engine's scene helpers and
// checks to the end-to-end tests, which run the engine's real-audio checks inside the
// program's own web view, with the recordings served from the embedded assets.
import * as analysis from './analysis';
import * as checks from './engine-checks';
import * as scenes from './engine-scenes';

Object.assign(globalThis, { velmoraProbe: { analysis, checks, scenes } });
