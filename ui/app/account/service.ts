// Requests to the account and library service: an HTTPS POST of a JSON record as
// "text/plain;charset=UTF-8" (a simple request, so no preflight), without cookies or other
// credentials, under a time limit, so a service that never answers counts as unreachable.
import { serviceBase } from '../../platform';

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

/**
 * A signal that aborts at the caller's abort or when `limitMs` have passed, whichever comes
 * first: a caller's signal joins the time limit, never replaces it. Made by hand so that the
 * page's own timers (which tests can drive) keep the time.
 */
export function limitedSignal(limitMs: number, caller?: AbortSignal): AbortSignal {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(new DOMException('the time limit passed', 'TimeoutError')), limitMs);
  const follow = () => {
    clearTimeout(timer);
    controller.abort(caller?.reason);
  };
  if (caller?.aborted) follow();
  else caller?.addEventListener('abort', follow, { once: true });
  return controller.signal;
}

/** The service's answer to `request` at `path`; fails only when the service cannot be reached. */
export async function serviceRequest(
  path: string,
  request: Record<string, unknown>,
  { signal, limitMs = requestLimitMs }: RequestOptions = {},
): Promise<Response> {
  try {
    return await fetch(serviceBase + path, {
      method: 'POST',
      headers: { 'Content-Type': 'text/plain;charset=UTF-8' },
      body: JSON.stringify(request),
      credentials: 'omit',
      cache: 'no-store',
      signal: limitedSignal(limitMs, signal),
    });
  } catch (error) {
    throw new ServiceUnreachable(path, error);
  }
}

export type Answer = Record<string, unknown>;

/** The service's answer is longer than the program reads. */
export class AnswerTooLarge extends Error {}

/** The most a JSON answer may hold; a library page of 100 items is a few KiB. */
export const maxAnswerBytes = 4 * 1024 * 1024;

/**
 * The answer's body, read as it arrives and given up as soon as it passes `limit` bytes
 * (announced or counted), so a huge answer never sits whole in memory. Fails with
 * AnswerTooLarge, or as unreachable when the body cannot be read to its end.
 */
export async function readBytes(response: Response, limit: number): Promise<Uint8Array> {
  const path = new URL(response.url || serviceBase).pathname;
  const tooLarge = async () => {
    await response.body?.cancel().catch(() => undefined);
    return new AnswerTooLarge(`the answer to ${path} is longer than ${limit} bytes`);
  };
  if (Number(response.headers.get('Content-Length') ?? 0) > limit) throw await tooLarge();
  const reader = response.body?.getReader();
  if (!reader) return new Uint8Array(0);
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    let read: ReadableStreamReadResult<Uint8Array>;
    try {
      read = await reader.read();
    } catch (error) {
      throw new ServiceUnreachable(path, error);
    }
    if (read.done) break;
    size += read.value.length;
    if (size > limit) {
      await reader.cancel().catch(() => undefined);
      throw new AnswerTooLarge(`the answer to ${path} is longer than ${limit} bytes`);
    }
    chunks.push(read.value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

/**
 * The answer's body as a JSON record; a body that is not a JSON record reads as an empty one.
 * Fails as readBytes does, at `maxAnswerBytes`.
 */
export async function readAnswer(response: Response): Promise<Answer> {
  const text = new TextDecoder().decode(await readBytes(response, maxAnswerBytes));
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Answer) : {};
  } catch {
    return {};
  }
}
