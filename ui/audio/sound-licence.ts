// The recordings' licence document as a data address, so opening it needs no request.
import text from './sound-licence.md?raw';

function base64(textToEncode: string): string {
  let binary = '';
  for (const byte of new TextEncoder().encode(textToEncode)) binary += String.fromCharCode(byte);
  return btoa(binary);
}

export const soundLicenceUrl = `data:text/markdown;base64,${base64(text)}`;
