// Built only into test builds of the interface: hands the engine's scene helpers, checks
// and voice watch to the end-to-end tests and benchmarks, which run the engine's
// real-audio checks inside the program's own web view, with the recordings served from
// the embedded assets.
import * as analysis from './analysis';
import * as checks from './engine-checks';
import * as scenes from './engine-scenes';
import * as voices from './voice-watch';

Object.assign(globalThis, { velmoraProbe: { analysis, checks, scenes, voices } });
