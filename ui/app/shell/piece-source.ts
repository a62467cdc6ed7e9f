// Where pieces come from — bytes chosen by the user, the demos shipped with the program —
// and what a failed opening shows. The reader and its inflater are a chunk of their own,
// fetched after the first frame, so the start script holds none of them.
import type { MessageKey } from '../../locales/types';
import type { Piece, PieceLoadResult } from '../../model/documents';
import { PieceError } from '../../model/piece';

export const demoIds = ['button-accordion-demo', 'piano-accordion-demo', 'ode-to-joy'] as const;
export type DemoId = (typeof demoIds)[number];

/** The message of a failed opening, with its count. */
export interface OpenFailure {
  readonly key: MessageKey;
  readonly count: number;
}

export type Opened =
  | { readonly ok: true; readonly doc: Piece; readonly warningCount: number }
  | { readonly ok: false; readonly failure: OpenFailure };

export const loadFailure: OpenFailure = { key: 'error.load', count: 0 };

type ReadPiece = (bytes: Uint8Array) => PieceLoadResult;

let reader: Promise<ReadPiece> | undefined;

/** The piece reader, fetched once (again after a failure). */
export function loadReader(): Promise<ReadPiece> {
  reader ??= import('../../model/reader').then(
    ({ readPiece }) => readPiece,
    (error: unknown) => {
      reader = undefined;
      throw error;
    },
  );
  return reader;
}

/**
 * Reads an archive; a reading failure names the message of its code, anything else (the
 * reader not to be had included) the generic one.
 */
export async function openArchive(bytes: Uint8Array, read?: ReadPiece): Promise<Opened> {
  try {
    const { doc, warnings } = (read ?? (await loadReader()))(bytes);
    return { ok: true, doc, warningCount: warnings.length };
  } catch (error) {
    if (error instanceof PieceError) {
      return {
        ok: false,
        failure: {
          key: `error.${error.code}` as MessageKey,
          count: error.code === 'invalid' ? error.issues.length : 0,
        },
      };
    }
    return { ok: false, failure: loadFailure };
  }
}

/** The caption text of a chosen file: its name without a final ".velp" in any letter case. */
export const captionOfName = (name: string): string => name.replace(/\.velp$/i, '');

/**
 * Whether fetched bytes can be an archive at all. The asset scheme answers a missing file
 * with the page itself, so a page or anything that does not open like a ZIP container is
 * a failed fetch, not a damaged archive.
 */
export function looksLikeArchive(bytes: Uint8Array, contentType: string | null): boolean {
  if (contentType !== null && /^\s*text\/html\b/i.test(contentType)) return false;
  return (
    bytes.length >= 4 &&
    bytes[0] === 0x50 &&
    bytes[1] === 0x4b &&
    (bytes[2] === 3 || bytes[2] === 5) &&
    bytes[3] === bytes[2] + 1
  );
}

/** A demo's bytes from the program's own files, or none when it cannot be had. */
export async function fetchDemo(id: string, fetcher: typeof fetch = fetch): Promise<Uint8Array | undefined> {
  try {
    const response = await fetcher(`./demo/${id}.velp`);
    if (!response.ok) return undefined;
    const bytes = new Uint8Array(await response.arrayBuffer());
    return looksLikeArchive(bytes, response.headers.get('content-type')) ? bytes : undefined;
  } catch {
    return undefined;
  }
}
