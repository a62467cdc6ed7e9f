// Requests to the account and library service: an HTTPS POST of a JSON record as
// "text/plain;charset=UTF-8" (a simple request, so no preflight), without cookies or other
// credentials, under a time limit, so a service that never answers counts as unreachable.
import { serviceBase } from './site';

/** The service could not be reached (no answer, a dropped connection or the time limit). */
export class ServiceUnreachable extends Error {
  constructor(path: string, cause: unknown) {
    super(`the service did not answer ${path}`, { cause });
  }
}

/** Time limit of one request, its answer's body included. */
export const requestLimitMs = 20_000;

export interface RequestOptions {
  signal?: AbortSignal;
  limitMs?: number;
}

/** The service's answer to `request` at `path`; fails only when the service cannot be reached. */
export async function serviceRequest(
  path: string,
  request: Record<string, unknown>,
  { signal, limitMs = requestLimitMs }: RequestOptions = {},
): Promise<Response> {
  const limit = AbortSignal.timeout(limitMs);
  try {
    return await fetch(serviceBase + path, {
      method: 'POST',
      headers: { 'Content-Type': 'text/plain;charset=UTF-8' },
      body: JSON.stringify(request),
      credentials: 'omit',
      cache: 'no-store',
      signal: signal ? AbortSignal.any([signal, limit]) : limit,
    });
  } catch (error) {
    throw new ServiceUnreachable(path, error);
  }
}

export type Answer = Record<string, unknown>;

/**
 * The answer's body as a JSON record; a body that is not a JSON record reads as an empty one.
 * Fails as unreachable when the body cannot be read to its end.
 */
export async function readAnswer(response: Response): Promise<Answer> {
  let text: string;
  try {
    text = await response.text();
  } catch (error) {
    throw new ServiceUnreachable(new URL(response.url || serviceBase).pathname, error);
  }
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Answer) : {};
  } catch {
    return {};
  }
}
