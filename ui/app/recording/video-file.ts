// The file a recording is written into as it is made. In the program it is a file of the
// host's own, known to the page by an id only; the save dialog later moves it where the user
// chose, so the video never has to be held in the page.
import { invokeHost } from '../../platform';

/** Where a recording's bytes go, each block at its byte position in the file. */
export interface VideoFile {
  write(position: number, data: Uint8Array): Promise<void>;
  /** Lets the file go, for a recording that failed: nothing of it is kept. */
  remove(): Promise<void>;
}

/** A recording's file in the host's cache folder. */
export class HostVideoFile implements VideoFile {
  /** The host's id of the file, once it has made it. */
  readonly id: Promise<string>;

  constructor() {
    this.id = invokeHost('plugin:fs|create_recording').then((id) => {
      if (typeof id !== 'string') throw new Error('the host made no file for the recording');
      return id;
    });
    // A failure is met again by the first write.
    this.id.catch(() => undefined);
  }

  async write(position: number, data: Uint8Array): Promise<void> {
    const recording = await this.id;
    await invokeHost('plugin:fs|write_recording', data, { headers: { recording, position: String(position) } });
  }

  /** Asks the host to remove the file and free its place among those it holds; none made, none removed. */
  async remove(): Promise<void> {
    const recording = await this.id.catch(() => undefined);
    if (recording !== undefined) await invokeHost('plugin:fs|remove_recording', { recording });
  }
}
