// The service site: the one host name from which the account, the library, the open dialog's
// link and the site line of every video frame take their addresses. The host's
// content-security policy admits requests to this origin only; a test keeps the two equal.

/** The service site's host name, as shown to the user. */
export const siteDomain = 'velmora.kestrune.com';

/** The site's secure address, without a path. */
export const siteUrl = `https://${siteDomain}`;

// Test builds only: the host of a test build hands the page the address of a stand-in service
// on this machine (and admits it in the page's policy); the shipped build has no such switch.
const testService: unknown = import.meta.env.VELMORA_TEST_BUILD
  ? (globalThis as { velmoraTestService?: unknown }).velmoraTestService
  : undefined;

/** The base of every service request: the site's origin, without a trailing "/". */
export const serviceBase = typeof testService === 'string' ? testService : siteUrl.replace(/\/+$/, '');
