// The elements of a saved WebM file's Segment, read from its own bytes: an element that does
// not end within the file is an error.
import { readFileSync, writeFileSync } from 'node:fs';

const NAMES = new Map<number, string>([
  [0x1a45dfa3, 'EBML'],
  [0x18538067, 'Segment'],
  [0x114d9b74, 'SeekHead'],
  [0x1549a966, 'Info'],
  [0x1654ae6b, 'Tracks'],
  [0x1f43b675, 'Cluster'],
  [0x1c53bb6b, 'Cues'],
  [0x1254c367, 'Tags'],
  [0xec, 'Void'],
]);

interface Element {
  readonly id: number;
  /** The data's start, and its size: none when the element does not give it. */
  readonly dataAt: number;
  readonly size: number | undefined;
}

/** The variable-length number at `at` of at most `widest` bytes: its width and value, with the length marker kept or not. */
function vint(bytes: Buffer, at: number, widest: number, keepMarker: boolean): { width: number; value: number } {
  const first = bytes[at];
  if (first === undefined || first === 0) throw new Error(`no element at ${at}`);
  const width = Math.clz32(first) - 23;
  if (width > widest || at + width > bytes.length) throw new Error(`no element at ${at}`);
  let value = keepMarker ? first : first & (0xff >> width);
  for (let i = 1; i < width; i++) value = value * 256 + bytes[at + i]!;
  return { width, value };
}

function elementAt(bytes: Buffer, at: number): Element {
  const id = vint(bytes, at, 4, true);
  const size = vint(bytes, at + id.width, 8, false);
  const unknown = size.value === 2 ** (7 * size.width) - 1;
  return { id: id.value, dataAt: at + id.width + size.width, size: unknown ? undefined : size.value };
}

/** The element at `at`, or none when its head is cut off by the file's end. */
function elementWithin(bytes: Buffer, at: number): Element | undefined {
  try {
    return elementAt(bytes, at);
  } catch {
    return undefined;
  }
}

function nameOf(id: number): string {
  return NAMES.get(id) ?? `0x${id.toString(16)}`;
}

/** The Segment's children as far as each is whole, where the last whole one ends, and what stopped the walk early. */
interface Walk {
  readonly bytes: Buffer;
  readonly segmentAt: number;
  readonly segment: Element;
  readonly children: string[];
  readonly end: number;
  readonly problem: string | undefined;
}

/**
 * The Segment's children in file order, walked to the file's end (a file still being written
 * states only its head's size), as far as each is whole.
 */
function walk(path: string): Walk {
  const bytes = readFileSync(path);
  const header = elementAt(bytes, 0);
  if (header.id !== 0x1a45dfa3 || header.size === undefined) throw new Error(`${path} opens with no EBML header`);
  const segmentAt = header.dataAt + header.size;
  const segment = elementAt(bytes, segmentAt);
  if (segment.id !== 0x18538067) throw new Error(`${path} has no Segment after its header`);
  const children: string[] = [];
  let end = segment.dataAt;
  while (end < bytes.length) {
    const child = elementWithin(bytes, end);
    if (child?.size === undefined || child.dataAt + child.size > bytes.length)
      return {
        bytes,
        segmentAt,
        segment,
        children,
        end,
        problem: `the element at ${end} does not end within the file`,
      };
    children.push(nameOf(child.id));
    end = child.dataAt + child.size;
  }
  const stated = segment.size;
  const problem =
    stated !== undefined && stated !== bytes.length - segment.dataAt
      ? `the Segment states ${stated} bytes and holds ${bytes.length - segment.dataAt}`
      : undefined;
  return { bytes, segmentAt, segment, children, end, problem };
}

/**
 * The names of the Segment's children in file order; throws unless every one is whole and
 * the Segment states its size truly.
 */
export function webmElements(path: string): string[] {
  const { children, problem } = walk(path);
  if (problem !== undefined) throw new Error(`${path}: ${problem}`);
  return children;
}

/**
 * Copies to `to` what a file still being written holds up to its Segment's last whole element,
 * with the Segment's stated size made to match, as the host keeps it when the disk fills up,
 * and says how many whole Clusters that is.
 */
export function copyWholeClusters(path: string, to: string): number {
  let walked: Walk;
  try {
    walked = walk(path);
  } catch {
    // Not even the head written yet.
    writeFileSync(to, Buffer.alloc(0));
    return 0;
  }
  const { bytes, segmentAt, segment, children, end } = walked;
  const copy = Buffer.from(bytes.subarray(0, end));
  if (segment.size !== undefined) {
    // The size field sits between the Segment's id (4 bytes) and its data, its length marker kept.
    const sizeAt = segmentAt + 4;
    const width = segment.dataAt - sizeAt;
    let value = end - segment.dataAt;
    for (let i = width - 1; i >= 0; i--, value = Math.floor(value / 256)) copy[sizeAt + i] = value % 256;
    copy[sizeAt] = copy[sizeAt]! | (0x80 >> (width - 1));
  }
  writeFileSync(to, copy);
  return children.filter((name) => name === 'Cluster').length;
}
