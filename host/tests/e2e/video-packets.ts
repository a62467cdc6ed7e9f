// The packets of a saved video as the muxer's own reader finds them in the file: when each
// track's packets start and end, and where the video's key frames are.
import { ALL_FORMATS, EncodedPacketSink, FilePathSource, Input, type InputTrack } from 'mediabunny';

export interface TrackPackets {
  readonly count: number;
  /** Time stamps (s) of the first packet and of the last, and where the last ends. */
  readonly first: number;
  readonly last: number;
  readonly end: number;
  /** Time stamps (s) of every packet in decode order, and of the key packets. */
  readonly times: number[];
  readonly keys: number[];
}

async function packetsOf(track: InputTrack): Promise<TrackPackets> {
  const sink = new EncodedPacketSink(track);
  let count = 0;
  let first = Infinity;
  let last = 0;
  let end = 0;
  const times: number[] = [];
  const keys: number[] = [];
  for await (const packet of sink.packets(undefined, undefined, { metadataOnly: true })) {
    count++;
    times.push(packet.timestamp);
    first = Math.min(first, packet.timestamp);
    last = Math.max(last, packet.timestamp);
    end = Math.max(end, packet.timestamp + packet.duration);
    if (packet.type === 'key') keys.push(packet.timestamp);
  }
  return { count, first, last, end, times, keys };
}

export async function videoPackets(path: string): Promise<{ video: TrackPackets; audio: TrackPackets }> {
  const input = new Input({ source: new FilePathSource(path), formats: ALL_FORMATS });
  try {
    const video = await input.getPrimaryVideoTrack();
    const audio = await input.getPrimaryAudioTrack();
    if (!video || !audio) throw new Error(`${path} lacks a video or a sound track`);
    return { video: await packetsOf(video), audio: await packetsOf(audio) };
  } finally {
    input.dispose();
  }
}
