// Built only into test builds of the interface: installs the engine's real-audio checks,
// and hands its scene helpers and voice watch to the end-to-end tests and benchmarks, which
// run them inside the program's own web view, with the recordings served from the embedded
// assets.
import { installChecks } from '../../testing/page-checks';
import * as analysis from './analysis';
import * as checks from './engine-checks';
import * as scenes from './engine-scenes';
import * as voices from './voice-watch';

installChecks({ engine: checks });
Object.assign(globalThis, { velmoraProbe: { analysis, scenes, voices } });
