// The recording that follows playing: with recording on, a recording starts as playing
// starts and is saved as playing stops, or at once when it can take no more. Each outcome is
// told to the user as a toast.
import { translate } from '../i18n';
import type { Settings } from '../settings';

/** A running video recording, as the shell holds it. */
export interface RunningRecording {
  /** Ends the recording; answers what the save answered: the path, or none when cancelled. */
  finish(): Promise<string | undefined>;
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
  /** Starts a recording of what plays; `onLimit` is called once when it can take no more. */
  start(format: Settings['recordFormat'], engine: E, onLimit: () => void): RunningRecording;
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
        const recording: RunningRecording = recorder.start(format, engine(), () => this.recordingFull(recording));
        this.recording = recording;
      } catch (error) {
        this.recordingFailed(error);
      }
    } else if (!playing && this.recording !== undefined) {
      const recording = this.recording;
      this.recording = undefined;
      this.saveRecording(recording);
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
    this.saveRecording(recording);
  }

  private saveRecording(recording: RunningRecording): void {
    recording.finish().then(
      (path) =>
        this.showToast(path === undefined ? translate('recordCancelled') : translate('recordSaved', { where: path })),
      (error: unknown) => this.recordingFailed(error),
    );
  }

  private recordingFailed(error: unknown): void {
    const message = error instanceof Error ? error.message : String(error);
    this.showToast(`${translate('recordFailed')}: ${message}`, true);
  }
}
