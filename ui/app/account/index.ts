// The account folder as the rest of the interface sees it: what is used from outside it.
export { AccountPanel } from './AccountPanel';
export { LibraryDialog } from './LibraryDialog';
export type { AccountInfo } from './account';
export { useLibraryAccess } from './library-access';
export type { LibraryAccess } from './library-access';
export { pollPairing, startPairing } from './pairing';
export type { Pairing } from './pairing';
