// The shell's messages: one toast at a time, a new one in place of the one shown, each
// leaving by itself after 5 s (an error after 8 s) unless dismissed first.

export interface Toast {
  readonly text: string;
  readonly error: boolean;
  /** Tells one toast from the next with the same text. */
  readonly serial: number;
}

export const TOAST_MS = 5000;
export const ERROR_TOAST_MS = 8000;

export class Toasts {
  private timer: ReturnType<typeof setTimeout> | undefined = undefined;
  private serial = 0;

  constructor(
    /** The toast shown now. */
    private readonly shown: () => Toast | undefined,
    /** Shows the toast, or none. */
    private readonly show: (toast: Toast | undefined) => void,
  ) {}

  /** Shows a toast in place of the one shown. */
  add(text: string, error: boolean): void {
    const serial = ++this.serial;
    this.show({ text, error, serial });
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.dismiss(serial), error ? ERROR_TOAST_MS : TOAST_MS);
  }

  /** Takes the toast away, unless a later one has taken its place. */
  dismiss(serial = this.shown()?.serial): void {
    const toast = this.shown();
    if (toast === undefined || toast.serial !== serial) return;
    clearTimeout(this.timer);
    this.show(undefined);
  }

  stop(): void {
    clearTimeout(this.timer);
  }
}
