// The recordings' licence document, built into the interface so that the settings panel
// can show it without a request.
import text from './sound-licence.md?raw';

export const soundLicenceText: string = text;
