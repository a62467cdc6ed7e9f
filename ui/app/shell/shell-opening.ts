// Opening a piece: the bytes of an archive become the changes the shell makes to its state,
// the piece with its caption and warnings, or the reason it did not open, which leaves the
// open piece as it was.
import type { Piece } from '../../model/documents';
import { currentLanguage, localText, translate } from '../i18n';
import { cutText } from '../../views/shown-text';
import { type OpenFailure, captionOfName, loadFailure, openArchive } from './piece-source';

/** What opening changes in the shell's state. */
export type Opened =
  | {
      readonly piece: Piece;
      readonly captionText: string;
      readonly versionIndex: 0;
      readonly warningCount: number;
      readonly errorText: undefined;
    }
  | { readonly errorText: string };

export function failed({ key, count }: OpenFailure): Opened {
  return { errorText: translate(key, { count }) };
}

/** The archive read; a file's name, when given, is the caption, else the piece's title. */
export async function openedPiece(bytes: Uint8Array, name?: string): Promise<Opened> {
  const opened = await openArchive(bytes);
  if (!opened.ok) return failed(opened.failure);
  const { doc, warningCount } = opened;
  const captionText = cutText(
    name !== undefined ? captionOfName(name) : localText(doc.manifest.meta?.title, currentLanguage()),
  );
  return { piece: doc, captionText, versionIndex: 0, warningCount, errorText: undefined };
}

/** The bytes of a chosen file, none when it cannot be read. */
export async function fileBytes(file: Blob): Promise<Uint8Array | undefined> {
  try {
    return new Uint8Array(await file.arrayBuffer());
  } catch {
    return undefined;
  }
}

export const notLoaded = (): Opened => failed(loadFailure);
