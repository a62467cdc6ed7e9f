import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { serviceBase, siteDomain, siteUrl } from './site';

describe('the service site', () => {
  it('is the one outside origin that the host lets the page reach', () => {
    const config = readFileSync(join(import.meta.dirname, '../../config/app_config.hpp'), 'utf8');
    const admitted = /kServiceSite\s*=\s*"([^"]+)"/.exec(config)?.[1];
    expect(admitted).toBe(serviceBase);
  });

  it('gives the link and the request base from the host name', () => {
    expect(siteUrl).toBe(`https://${siteDomain}`);
    expect(new URL(serviceBase).origin).toBe(serviceBase);
    expect(new URL(siteUrl).host).toBe(siteDomain);
  });
});
