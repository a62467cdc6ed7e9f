// Offers a finished video for saving through the host's native save dialog. The video is
// already in a file of the host's; the dialog moves it to the path the user chose, or removes
// it when the user cancels.
import { invokeHost } from '../../platform';
import type { HostVideoFile } from './video-file';
import type { Video } from './video-recorder';

const two = (n: number): string => String(n).padStart(2, '0');

/** "Velmora Player 2026-03-05 14-07-09.mp4": the product, the UTC date and time, the type's extension. */
export function videoFileName(type: string, at: Date): string {
  const date = `${at.getUTCFullYear()}-${two(at.getUTCMonth() + 1)}-${two(at.getUTCDate())}`;
  const time = `${two(at.getUTCHours())}-${two(at.getUTCMinutes())}-${two(at.getUTCSeconds())}`;
  return `Velmora Player ${date} ${time}.${videoExtension(type)}`;
}

export function videoExtension(type: string): 'mp4' | 'webm' {
  return type.includes('mp4') ? 'mp4' : 'webm';
}

/** What offering a video in the save dialog came to. */
export type SaveOutcome =
  | { readonly saved: string }
  /** The video is gone. */
  | { readonly cancelled: true }
  /** The chosen place could not take it (a full or read-only disk): the video is still there to offer again. */
  | { readonly failed: string };

/** The text of the host's answer that the chosen place did not take the recording it still holds. */
function notSaved(error: unknown): string | undefined {
  const { code, message } = (error ?? {}) as { code?: unknown; message?: unknown };
  return code === 'not-saved' && typeof message === 'string' ? message : undefined;
}

/** Offers the video in the save dialog. Rejects with the host's error when the video cannot be offered again. */
export async function saveVideo(video: Video<HostVideoFile>): Promise<SaveOutcome> {
  const extension = videoExtension(video.type);
  let path: unknown;
  try {
    path = await invokeHost('plugin:dialog|save', {
      options: {
        defaultPath: videoFileName(video.type, new Date()),
        filters: [{ name: 'Video', extensions: [extension] }],
        recording: await video.file.id,
      },
    });
  } catch (error) {
    const failed = notSaved(error);
    if (failed === undefined) throw error;
    return { failed };
  }
  return typeof path === 'string' ? { saved: path } : { cancelled: true };
}
