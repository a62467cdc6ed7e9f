// The top-level boxes of a saved MP4 file, read from its own bytes: a box that does not end
// within the file is an error.
import { readFileSync, writeFileSync } from 'node:fs';

/** The types of the file's top-level boxes, in file order. */
export function mp4Boxes(path: string): string[] {
  const bytes = readFileSync(path);
  const boxes: string[] = [];
  for (let at = 0; at < bytes.length;) {
    if (bytes.length - at < 8) throw new Error(`${bytes.length - at} bytes after the last box`);
    let size = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    if (size === 1) size = Number(bytes.readBigUInt64BE(at + 8));
    if (size < 8 || at + size > bytes.length)
      throw new Error(`the ${type} box at ${at} of ${size} bytes does not end within the file`);
    boxes.push(type);
    at += size;
  }
  return boxes;
}

/**
 * Copies to `to` what a file still being written holds up to its last whole fragment (a moof
 * and the whole mdat after it), as the host keeps it when the disk fills up, and says how many
 * whole fragments that is.
 */
export function copyWholeFragments(path: string, to: string): number {
  const bytes = readFileSync(path);
  let count = 0;
  let end = 0;
  let afterMoof = false;
  for (let at = 0; bytes.length - at >= 8;) {
    let size = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    if (size === 1 && bytes.length - at >= 16) size = Number(bytes.readBigUInt64BE(at + 8));
    if (size < 8 || at + size > bytes.length) break;
    at += size;
    if (afterMoof && type === 'mdat') count++;
    afterMoof = type === 'moof';
    if (!afterMoof) end = at;
  }
  writeFileSync(to, bytes.subarray(0, end));
  return count;
}
