// Built only into test builds of the interface: hands the engine's scene helpers to the
// end-to-end tests, which run the engine's real-audio checks inside the program's own
// web view, with the recordings served from the embedded assets.
import * as analysis from './analysis';
import * as scenes from './engine-scenes';

Object.assign(globalThis, { velmoraProbe: { analysis, scenes } });
