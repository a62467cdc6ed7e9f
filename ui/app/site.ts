// The service site: the one host name from which the account, the library, the open dialog's
// link and the site line of every video frame take their addresses. The host's
// content-security policy admits requests to this origin only; a test keeps the two equal.

/** The service site's host name, as shown to the user. */
export const siteDomain = 'velmora.kestrune.com';

/** The site's secure address, without a path. */
export const siteUrl = `https://${siteDomain}`;

/** The base of every service request: the site's origin, without a trailing "/". */
export const serviceBase = siteUrl.replace(/\/+$/, '');
