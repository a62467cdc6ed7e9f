// The size bound that both unpacking an archive and downloading one keep, in a module of its
// own so that the download does not bring the unpacker into the start script.

/** Upper bound on the bytes unpacked from one archive; a piece of 20,000 presses is about 2 MiB. */
export const maxUnpackedBytes = 64 * 1024 * 1024;
