// The recording that follows playing: with recording on, a recording starts as playing
// starts and is saved as playing stops, or at once when it can take no more. A recording that
// fails ends at once and nothing of it is kept; a video the chosen place could not take is
// offered again. Each outcome is told to the user as a toast.
import { translate } from '../i18n';
import type { SaveOutcome } from '../recording';
import type { Settings } from '../settings';

/** A running video recording, as the shell holds it. */
export interface RunningRecording {
  /** Ends the recording; settles once its video can be offered, rejects when the recording failed. */
  stop(): Promise<void>;
  /** Offers the stopped recording's video in the save dialog; rejects when it cannot be offered again. */
  save(): Promise<SaveOutcome>;
  /** Ends the recording at once and lets its file go. */
  discard(): void;
}

/** What a running recording tells the shell. */
export interface RecordingEvents {
  /** It can take no more (the disk is full); what it has is kept. */
  limit(): void;
  /** It failed; nothing of it can be kept. */
  fail(error: unknown): void;
}

/** Video recording, where the platform can do it. */
export interface Recorder<E> {
  /** Finds out, once, how this platform records; asked once a piece or the settings panel is open. */
  findSupport(): Promise<unknown>;
  canRecordVideo(): boolean;
  /**
   * Readies what a recording needs of `engine` before it starts, so that it hears the first
   * notes; settles when ready, or when it has waited long enough for playing to go on.
   */
  prepare(engine: E): Promise<void>;
  /** Starts a recording of what plays, which tells `events` when it can take no more or fails. */
  start(format: Settings['recordFormat'], engine: E, events: RecordingEvents): RunningRecording;
}

/** What the recording asks of the shell when it follows playing. */
export interface RecordingWish<E> {
  readonly playing: boolean;
  readonly record: boolean;
  readonly format: Settings['recordFormat'];
  engine(): E;
}

export class RecordingFollower<E> {
  private recording: RunningRecording | undefined = undefined;

  constructor(
    private readonly recorder: Recorder<E> | undefined,
    private readonly showToast: (text: string, error?: boolean) => void,
  ) {}

  /** Whether this platform can record video (false until its formats are found). */
  get canRecord(): boolean {
    return this.recorder?.canRecordVideo() ?? false;
  }

  /** Whether a recording is being made now (not after the disk filled or a start failed). */
  get running(): boolean {
    return this.recording !== undefined;
  }

  /** Starts or saves a recording as playing and the wish to record say. */
  follow({ playing, record, format, engine }: RecordingWish<E>): void {
    const recorder = this.recorder;
    if (recorder === undefined) return;
    if (playing && record && this.recording === undefined && recorder.canRecordVideo()) {
      try {
        const recording: RunningRecording = recorder.start(format, engine(), {
          limit: () => this.recordingFull(recording),
          fail: (error) => this.recordingBroke(recording, error),
        });
        this.recording = recording;
      } catch (error) {
        this.recordingFailed(error);
      }
    } else if (!playing && this.recording !== undefined) {
      const recording = this.recording;
      this.recording = undefined;
      void this.saveRecording(recording);
    } else if (!playing && record) {
      void this.prepare(engine(), record);
    }
  }

  /**
   * Readies a recording on `engine` while recording is on. Playing starts only after this, or
   * the recording would miss the first notes, as it would on an engine made afresh at play.
   */
  prepare(engine: E, record: boolean): Promise<void> {
    const recorder = this.recorder;
    if (recorder === undefined || !record || !recorder.canRecordVideo()) return Promise.resolve();
    return recorder.prepare(engine);
  }

  /** A recording that can take no more is saved at once; playing goes on without one. */
  private recordingFull(recording: RunningRecording): void {
    if (this.recording !== recording) return;
    this.recording = undefined;
    this.showToast(translate('recordDiskFull'));
    void this.saveRecording(recording);
  }

  /** A recording that failed ends at once and lets its file go; playing goes on without one. */
  private recordingBroke(recording: RunningRecording, error: unknown): void {
    if (this.recording !== recording) return;
    this.recording = undefined;
    this.recordingFailed(error);
    recording.discard();
  }

  /** Offers the video until it is saved or the user cancels; a recording that failed is let go. */
  private async saveRecording(recording: RunningRecording): Promise<void> {
    try {
      await recording.stop();
      for (;;) {
        const outcome = await recording.save();
        if ('failed' in outcome) {
          this.recordingFailed(outcome.failed);
          continue;
        }
        this.showToast(
          'saved' in outcome ? translate('recordSaved', { where: outcome.saved }) : translate('recordCancelled'),
        );
        return;
      }
    } catch (error) {
      this.recordingFailed(error);
      recording.discard();
    }
  }

  private recordingFailed(error: unknown): void {
    const message = error instanceof Error ? error.message : String(error);
    this.showToast(`${translate('recordFailed')}: ${message}`, true);
  }
}
