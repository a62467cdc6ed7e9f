// A view whose module loads on first use, drawn by Preact in Chromium: nothing is drawn until
// the module is in, then the component with the latest props; a failed load is tried again at
// the next drawing, and drawings while a load is under way share it.
import { describe, expect, it } from 'vitest';

import { useAudioPage } from '../testing/browser';

const page = useAudioPage();

describe('lazyView', () => {
  it('draws nothing until its module is in, then the latest props; a failed load is tried again', async () => {
    const seen = await page.run(async ({ load }) => {
      // Preact as the page's own modules resolve it (one copy, so the hooks find their renderer).
      await load('/ui/app/testing/app-probe.ts');
      const { h, render } = (globalThis as unknown as { velmoraApp: { preact: typeof import('preact') } }).velmoraApp
        .preact;
      const { lazyView } = await load<typeof import('./lazy-view')>('/ui/app/lazy-view.ts');
      const Label = ({ text }: { text: string }) => h('p', null, text);
      let loads = 0;
      let release: () => void = () => undefined;
      const view = lazyView<{ text: string }>(() => {
        loads++;
        if (loads === 1) return Promise.reject(new Error('no answer'));
        return new Promise((done) => (release = () => done(Label)));
      });
      const host = document.createElement('div');
      document.body.append(host);
      // Past the next frame and the effects that run after it.
      const settle = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 10)));
      const shown: [string, number][] = [];
      const draw = async (text: string) => {
        render(h(view.View, { text }), host);
        await settle();
        await settle();
        shown.push([host.textContent ?? '', loads]);
      };
      await draw('one');
      await draw('two');
      render(h(view.View, { text: 'three' }), host);
      release();
      await settle();
      await settle();
      shown.push([host.textContent ?? '', loads]);
      await draw('four');
      return shown;
    });
    expect(seen).toEqual([
      ['', 1],
      ['', 2],
      ['three', 2],
      ['four', 2],
    ]);
  });
});
