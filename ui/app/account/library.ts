// The online piece library: calls with a current access token (a refused one is replaced
// once by a forced refresh), their failures sorted into the kinds the views act on, and the
// answers read defensively, since they come from outside.
import { maxUnpackedBytes } from '../../model/archive-size';
import { AnswerTooLarge, readAnswer, readBytes, serviceRequest } from './service';
import { accessToken } from './tokens';

export type ServiceErrorKind = 'offline' | 'signed-out' | 'locked' | 'failed';

/** A failed library call. */
export class ServiceError extends Error {
  constructor(readonly kind: ServiceErrorKind) {
    super(`library call failed: ${kind}`);
  }
}

export interface LibraryItem {
  id: string;
  title: string;
  composer?: string;
  arranger?: string;
  instruments?: string;
}

export interface LibraryPage {
  items: LibraryItem[];
  page: number;
  pages: number;
}

export type LibraryOperation = 'status' | 'list' | 'file';

/** A download may take longer than a call; still, one that never ends must end. */
const fileLimitMs = 120_000;

/** The answer of a successful call, or a ServiceError; at most two attempts. */
export async function libraryCall(
  operation: LibraryOperation,
  fields: Record<string, unknown>,
  limitMs?: number,
): Promise<Response> {
  for (let attempt = 1; ; attempt++) {
    let token: string | null;
    try {
      token = await accessToken(attempt === 2);
    } catch {
      throw new ServiceError('offline');
    }
    if (token === null) throw new ServiceError('signed-out');
    let response: Response;
    try {
      response = await serviceRequest(
        `/api/app/library/${operation}`,
        { token, ...fields },
        limitMs ? { limitMs } : {},
      );
    } catch {
      throw new ServiceError('offline');
    }
    if (response.status === 401 && attempt === 1) continue;
    if (response.status === 401) throw new ServiceError('signed-out');
    if (response.status === 403) throw new ServiceError('locked');
    if (!response.ok) throw new ServiceError('failed');
    return response;
  }
}

// An answer too long to read is the service's failure; one that broke off, the connection's.
const readFailure = (error: unknown): ServiceError =>
  new ServiceError(error instanceof AnswerTooLarge ? 'failed' : 'offline');

async function answerOf(response: Response): Promise<Record<string, unknown>> {
  try {
    return await readAnswer(response);
  } catch (error) {
    throw readFailure(error);
  }
}

/** Whether the signed-in account may use the library; any failure counts as no. */
export async function libraryStatus(): Promise<boolean> {
  try {
    return (await answerOf(await libraryCall('status', {}))).available === true;
  } catch {
    return false;
  }
}

/** The most items a page shows; the rest of a longer answer is not shown. */
export const maxItemsPerPage = 100;
/** The highest page number read from an answer; larger ones are taken as this. */
export const maxPageNumber = 10_000;

const pageNumber = (value: unknown): number =>
  typeof value === 'number' && Number.isInteger(value) && value >= 1 ? Math.min(value, maxPageNumber) : 1;

const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);

/**
 * A list answer as the dialog can show it: only items with a text id and title, at most
 * `maxItemsPerPage` of them, whole page numbers from 1 to `maxPageNumber`.
 */
export function readLibraryPage(answer: Record<string, unknown>): LibraryPage {
  const items: LibraryItem[] = [];
  for (const entry of Array.isArray(answer.items) ? answer.items : []) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { id, title, composer, arranger, instruments } = entry as Record<string, unknown>;
    if (typeof id !== 'string' || typeof title !== 'string') continue;
    const item: LibraryItem = { id, title };
    for (const [key, value] of [
      ['composer', composer],
      ['arranger', arranger],
      ['instruments', instruments],
    ] as const) {
      const shown = text(value);
      if (shown !== undefined) item[key] = shown;
    }
    items.push(item);
    if (items.length === maxItemsPerPage) break;
  }
  return { items, page: pageNumber(answer.page), pages: pageNumber(answer.pages) };
}

/** One page of the library for a search text (trimmed; empty for all). */
export async function libraryList(q: string, page: number): Promise<LibraryPage> {
  return readLibraryPage(await answerOf(await libraryCall('list', { q, page })));
}

/** The archive's bytes; an archive larger than the piece reader accepts is refused unread. */
export async function libraryFile(id: string): Promise<Uint8Array> {
  const response = await libraryCall('file', { id }, fileLimitMs);
  try {
    return await readBytes(response, maxUnpackedBytes);
  } catch (error) {
    throw readFailure(error);
  }
}
