// A recording's file held in the page, for checks that run without the host: it keeps what
// is written and, given a room, fails every write that would go past it as a full disk does.
import type { VideoFile } from '../recording';

export class MemoryVideoFile implements VideoFile {
  bytes = new Uint8Array(0);
  writes = 0;
  removed = false;

  constructor(private readonly room = Infinity) {}

  async write(position: number, data: Uint8Array): Promise<void> {
    const end = position + data.byteLength;
    if (end > this.room) throw new Error('failed to write the recording: No space left on device');
    if (end > this.bytes.length) {
      const grown = new Uint8Array(Math.max(end, 2 * this.bytes.length));
      grown.set(this.bytes);
      this.bytes = grown;
    }
    this.bytes.set(data, position);
    this.writes++;
  }

  async remove(): Promise<void> {
    this.removed = true;
    this.bytes = new Uint8Array(0);
  }

  /** The file's first `size` bytes in base64, to be read outside the page. */
  base64(size: number): string {
    return btoa(Array.from(this.bytes.subarray(0, size), (byte) => String.fromCharCode(byte)).join(''));
  }
}
