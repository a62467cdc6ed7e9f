// eslint-disable-next-line @typescript-eslint/no-unused-expressions -- the script's value is the function the host takes
(args) => {
  if (args instanceof ArrayBuffer) return { contentType: 'application/octet-stream', body: new Uint8Array(args) };
  if (ArrayBuffer.isView(args)) {
    return {
      contentType: 'application/octet-stream',
      body: new Uint8Array(args.buffer, args.byteOffset, args.byteLength),
    };
  }
  return { contentType: 'application/json', body: JSON.stringify(args ?? {}) };
};
