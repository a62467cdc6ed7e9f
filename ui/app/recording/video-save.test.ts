// The file name must follow UTC whatever the zone: run in one far from it, off the hour.
process.env.TZ = 'Pacific/Chatham';

import { afterEach, describe, expect, it, vi } from 'vitest';
import { HostVideoFile } from './video-file';
import { saveVideo, videoFileName } from './video-save';

interface Call {
  command: string;
  args: unknown;
  options: unknown;
}

/** A host that makes recording 3, and whose dialog answers `chosen`, or fails with `dialogError`. */
function fakeHost(chosen: unknown, dialogError?: unknown): Call[] {
  const calls: Call[] = [];
  vi.stubGlobal('velmoraHost', {
    os: 'linux',
    windowLabel: 'main',
    webviewLabel: 'main',
    invoke: (command: string, args: unknown, options: unknown) => {
      calls.push({ command, args, options });
      if (command === 'plugin:fs|create_recording') return Promise.resolve('3');
      if (command === 'plugin:dialog|save')
        return dialogError === undefined ? Promise.resolve(chosen) : Promise.reject(dialogError);
      return Promise.reject(`Command ${command} not found`);
    },
    listen: () => Promise.resolve(async () => undefined),
  });
  return calls;
}

const video = (type: string) => ({ file: new HostVideoFile(), size: 3, type, cut: false });

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('videoFileName', () => {
  it('runs in a zone off UTC', () => {
    expect(new Date(Date.UTC(2026, 2, 5, 14, 7, 9)).getTimezoneOffset()).toBe(-825);
  });

  it.each([
    ['video/mp4;codecs=avc1,mp4a.40.2', 'Velmora Player 2026-03-05 14-07-09.mp4'],
    ['video/webm;codecs=vp9,opus', 'Velmora Player 2026-03-05 14-07-09.webm'],
    ['video/webm', 'Velmora Player 2026-03-05 14-07-09.webm'],
  ])('names a %s video after the UTC time of saving', (type, name) => {
    // 15:07:09 in a zone one hour east of UTC is 14:07:09 UTC.
    expect(videoFileName(type, new Date('2026-03-05T15:07:09+01:00'))).toBe(name);
  });

  it('pads single digits and counts hours from 0', () => {
    expect(videoFileName('video/mp4', new Date(Date.UTC(2027, 0, 2, 0, 3, 4)))).toBe(
      'Velmora Player 2027-01-02 00-03-04.mp4',
    );
  });
});

describe('saveVideo', () => {
  it("proposes the name with a Video filter and hands the recording's file to the chosen path", async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(Date.UTC(2026, 2, 5, 14, 7, 9)));
    const calls = fakeHost('/home/me/Videos/waltz (1).mp4');
    expect(await saveVideo(video('video/mp4;codecs=avc1,mp4a.40.2'))).toEqual({
      saved: '/home/me/Videos/waltz (1).mp4',
    });
    expect(calls).toEqual([
      { command: 'plugin:fs|create_recording', args: {}, options: undefined },
      {
        command: 'plugin:dialog|save',
        args: {
          options: {
            defaultPath: 'Velmora Player 2026-03-05 14-07-09.mp4',
            filters: [{ name: 'Video', extensions: ['mp4'] }],
            recording: '3',
          },
        },
        options: undefined,
      },
    ]);
  });

  it('answers none when the dialog is cancelled', async () => {
    const calls = fakeHost(null);
    expect(await saveVideo(video('video/webm'))).toEqual({ cancelled: true });
    expect(calls.map((c) => c.command)).toEqual(['plugin:fs|create_recording', 'plugin:dialog|save']);
    expect(calls[1]!.args).toMatchObject({ options: { filters: [{ name: 'Video', extensions: ['webm'] }] } });
  });

  it('answers why the chosen place did not take the video the host still holds, to offer it again', async () => {
    fakeHost(undefined, { code: 'not-saved', message: 'failed to save /media/stick/x.mp4: No space left on device' });
    expect(await saveVideo(video('video/mp4'))).toEqual({
      failed: 'failed to save /media/stick/x.mp4: No space left on device',
    });
  });

  it.each<[string, unknown]>([
    ['a text', 'no recording 3'],
    ['another code', { code: 'bad-request', message: 'no recording 3' }],
    ['null', null],
  ])("fails with the host's error when the video cannot be offered again: %s", async (_name, error) => {
    fakeHost(undefined, error);
    await expect(saveVideo(video('video/mp4'))).rejects.toBe(error);
  });
});
