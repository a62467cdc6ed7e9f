// The library dialog: a search (in force 300 ms after the last keystroke), one page of pieces
// at a time, and a piece opened by choosing it. Only the newest list request counts: an
// answer that a newer request replaced, or that comes after the dialog closed, is dropped.
// A piece already downloading still opens after the dialog closed.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';

import { CloseButton } from '../CloseButton';
import { type MessageKey, translate, useLanguage } from '../i18n';
import { cutText, isolatedText } from '../../views/shown-text';
import { type LibraryItem, type LibraryPage, ServiceError, libraryFile, libraryList } from './library';

import '../overlay.css';
import './account.css';

export interface LibraryDialogProps {
  onClose: () => void;
  /** A chosen piece's archive and its title. */
  onPiece: (bytes: Uint8Array, title: string) => void;
  /** The account is signed out or has no access to the library. */
  onLocked: () => void;
}

/** How long the typed search waits for the next keystroke before it is in force. */
export const searchDelayMs = 300;

const failureMessage = (error: unknown): MessageKey =>
  error instanceof ServiceError && error.kind === 'offline' ? 'libraryOffline' : 'libraryFailed';

const closesDialog = (error: unknown) =>
  error instanceof ServiceError && (error.kind === 'locked' || error.kind === 'signed-out');

// The service's names share one line with each other and a word of ours, so each is set apart.
function details(item: LibraryItem): string {
  const parts = [
    item.composer && isolatedText(item.composer),
    item.arranger === undefined ? undefined : `${translate('libraryArr')} ${isolatedText(item.arranger)}`,
  ];
  return parts.filter((part) => part).join(' · ');
}

export function LibraryDialog({ onClose, onPiece, onLocked }: LibraryDialogProps) {
  useLanguage();
  const [typed, setTyped] = useState('');
  const [q, setQ] = useState('');
  const [page, setPage] = useState(1);
  const [answer, setAnswer] = useState<LibraryPage | null>(null);
  const [loading, setLoading] = useState(true);
  const [opening, setOpening] = useState<string | null>(null);
  const [message, setMessage] = useState<MessageKey | null>(null);

  // The parent's latest handlers: a download that outlives the dialog still reaches them.
  const handlers = useRef({ onClose, onPiece, onLocked });
  handlers.current = { onClose, onPiece, onLocked };
  const open = useRef(true);
  const newestList = useRef(0);
  const searchTimer = useRef(0);
  const search = useRef<HTMLInputElement>(null);

  useEffect(() => {
    search.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') handlers.current.onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      open.current = false;
      window.clearTimeout(searchTimer.current);
      window.removeEventListener('keydown', onKey);
    };
  }, []);

  // A layout effect: the request goes out as the search or the page changes, not a frame later.
  useLayoutEffect(() => {
    const request = ++newestList.current;
    const current = () => open.current && request === newestList.current;
    setLoading(true);
    setMessage(null);
    libraryList(q, page)
      .then(
        (found) => {
          if (current()) setAnswer(found);
        },
        (error: unknown) => {
          if (!current()) return;
          if (closesDialog(error)) handlers.current.onLocked();
          else setMessage(failureMessage(error));
        },
      )
      .finally(() => {
        if (current()) setLoading(false);
      });
  }, [q, page]);

  const onInput = (text: string) => {
    setTyped(text);
    window.clearTimeout(searchTimer.current);
    searchTimer.current = window.setTimeout(() => {
      setQ(text.trim());
      setPage(1);
    }, searchDelayMs);
  };

  const choose = async (item: LibraryItem) => {
    setOpening(item.id);
    setMessage(null);
    try {
      handlers.current.onPiece(await libraryFile(item.id), item.title);
    } catch (error) {
      if (closesDialog(error)) handlers.current.onLocked();
      else if (open.current) {
        setMessage(failureMessage(error));
        setOpening(null);
      }
    }
  };

  const items = answer?.items ?? [];
  return (
    <div class="library-dialog" role="dialog" aria-modal="true" aria-label={translate('libraryTitle')}>
      <CloseButton extra="open-close" onClose={onClose} />
      <div class="library-body">
        <h2>{translate('libraryTitle')}</h2>
        <input
          ref={search}
          class="library-search"
          type="search"
          placeholder={translate('librarySearch')}
          aria-label={translate('librarySearch')}
          value={typed}
          onInput={(event) => onInput(event.currentTarget.value)}
        />
        {message && <p class="library-note error">{translate(message)}</p>}
        {!message && !loading && items.length === 0 && (
          <p class="library-note">{translate(q ? 'libraryNothing' : 'libraryEmpty')}</p>
        )}
        {items.length > 0 && (
          <div class="library-list" aria-busy={loading}>
            {items.map((item) => {
              const line = details(item);
              return (
                <button
                  type="button"
                  key={item.id}
                  class="library-item"
                  disabled={opening !== null}
                  onClick={() => void choose(item)}
                >
                  <strong>{cutText(item.title)}</strong>
                  {line && <span class="library-details">{line}</span>}
                  {item.instruments && <small>{cutText(item.instruments)}</small>}
                  {opening === item.id && <span class="library-opening">{translate('libraryOpening')}</span>}
                </button>
              );
            })}
          </div>
        )}
        {loading && !answer && <p class="library-note">{translate('libraryLoading')}</p>}
        {answer && answer.pages > 1 && (
          <div class="library-pages">
            <button
              type="button"
              aria-label={translate('libraryPrev')}
              disabled={page <= 1 || loading}
              onClick={() => setPage(page - 1)}
            >
              ‹
            </button>
            <span>{translate('libraryPage', { page: answer.page, pages: answer.pages })}</span>
            <button
              type="button"
              aria-label={translate('libraryNext')}
              disabled={page >= answer.pages || loading}
              onClick={() => setPage(page + 1)}
            >
              ›
            </button>
          </div>
        )}
        <p class="library-note small">{translate('libraryNote')}</p>
      </div>
    </div>
  );
}
