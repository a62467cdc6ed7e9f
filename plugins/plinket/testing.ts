// A stand-in host for the ad script interface's tests: it records every call and answers
// each command through a handler of the test's choice.
import type { AdHost } from './admob';

export interface SentCall {
  command: string;
  args: Record<string, unknown>;
}

export function fakeAdHost(answer: (command: string, args: Record<string, unknown>) => unknown = () => null) {
  const sent: SentCall[] = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const host: AdHost = {
    async invoke<T>(command: string, args: Record<string, unknown>): Promise<T> {
      sent.push({ command, args });
      await Promise.resolve();
      return answer(command, args) as T;
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return async () => {
        set.delete(handler);
      };
    },
  };
  const emit = (event: string, payload: unknown) => listeners.get(event)?.forEach((handler) => handler(payload));
  return { host, sent, emit };
}

// Answers as the desktop plugin does; a rejection is thrown as the host rejects the call.
export function rejectWith(value: unknown): never {
  throw value;
}
