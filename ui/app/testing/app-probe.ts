// Built only into test builds of the interface: hands the page's own host calls, settings
// and languages to the end-to-end tests, which drive them inside the real program.
import { h, render } from 'preact';

import * as host from '../host';
import * as i18n from '../i18n';
import * as settings from '../settings';
import * as site from '../site';

Object.assign(globalThis, { velmoraApp: { host, i18n, settings, site, preact: { h, render } } });
