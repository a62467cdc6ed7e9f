// Video encoders outlive the recording that made them: one that ended cleanly is kept for the
// next recording of the same configuration rather than closed. The web view ends an encoder's
// stream when the encoder goes away, and the H.264 element then drains the codec library with
// a call the library refuses and reports on the program's error stream
// ("EncodeFrame(), cmInitParaError"), after every recording. A kept encoder also spares the next
// recording the start of a new one.

/** What a recording hears from the encoder it holds. */
export interface EncoderHandlers {
  output(chunk: EncodedVideoChunk, meta: EncodedVideoChunkMetadata | undefined): void;
  error(error: DOMException): void;
}

/** An encoder held by one recording. */
export interface EncoderLease {
  readonly encoder: VideoEncoder;
  /** Gives back an encoder whose frames are all flushed, for the next recording. */
  release(): void;
  /** Closes the encoder: it failed, or it may still hold frames. */
  close(): void;
}

interface Kept {
  readonly encoder: VideoEncoder;
  /** The recording that holds it; none while it waits for the next. */
  holder: EncoderHandlers | undefined;
  /** The first output of each recording carries this. */
  decoderConfig: VideoDecoderConfig | undefined;
  holderHasConfig: boolean;
}

const idle = new Map<string, Kept[]>();

/** An encoder configured with `config` that reports to `handlers` until it is released. */
export function leaseVideoEncoder(config: VideoEncoderConfig, handlers: EncoderHandlers): EncoderLease {
  const key = JSON.stringify(config);
  const kept = idle.get(key)?.pop() ?? newEncoder(key, config);
  kept.holder = handlers;
  kept.holderHasConfig = false;
  let held = true;
  return {
    encoder: kept.encoder,
    release() {
      if (!held) return;
      held = false;
      kept.holder = undefined;
      if (kept.encoder.state !== 'configured') return;
      const waiting = idle.get(key) ?? [];
      waiting.push(kept);
      idle.set(key, waiting);
    },
    close() {
      if (!held) return;
      held = false;
      kept.holder = undefined;
      if (kept.encoder.state !== 'closed') kept.encoder.close();
    },
  };
}

function newEncoder(key: string, config: VideoEncoderConfig): Kept {
  const kept: Kept = {
    encoder: new VideoEncoder({
      output: (chunk, meta) => {
        if (meta?.decoderConfig) kept.decoderConfig = meta.decoderConfig;
        const holder = kept.holder;
        if (!holder) return;
        // An encoder configured once names its configuration with its first output only.
        const first = !kept.holderHasConfig;
        kept.holderHasConfig = true;
        holder.output(
          chunk,
          first && !meta?.decoderConfig && kept.decoderConfig ? { ...meta, decoderConfig: kept.decoderConfig } : meta,
        );
      },
      error: (error) => {
        const waiting = idle.get(key);
        if (waiting)
          idle.set(
            key,
            waiting.filter((k) => k !== kept),
          );
        kept.holder?.error(error);
      },
    }),
    holder: undefined,
    decoderConfig: undefined,
    holderHasConfig: false,
  };
  kept.encoder.configure(config);
  return kept;
}
