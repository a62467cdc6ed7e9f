// Built only into test builds of the interface: hands the page's own host calls, settings
// and languages, the recording scene, and Preact's hooks (to count renders), to the
// end-to-end tests and benchmarks, which drive them inside the real program.
import { h, options, render } from 'preact';

import * as host from '../../platform/host';
import * as i18n from '../i18n';
import * as settings from '../settings';
import * as site from '../../platform/site';
import * as video from './recording-scene';

Object.assign(globalThis, { velmoraApp: { host, i18n, settings, site, video, preact: { h, render, options } } });
