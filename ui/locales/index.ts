// The message tables by language code.
import en from './en';
import type { MessageTable } from './types';

export const messageTables: Readonly<Record<string, MessageTable>> = { en };
