// The Stage view in Chromium: its canvas follows the element, and the zoom-area picker takes
// real pointer input (a drag inside the frame keeps its grip; a press on the corner handle
// without a move reports nothing).
import { describe, expect, it } from 'vitest';
import { useAudioPage } from '../../testing/browser';

const page = useAudioPage();

type Box = { x: number; y: number; w: number; h: number };

async function mountStage(): Promise<{ frame: Box; handle: Box; inst: Box; canvas: [number, number] }> {
  return page.run(async ({ load }) => {
    // Preact as the page's own modules resolve it (one copy, so the hooks find their renderer).
    await load('/ui/app/testing/app-probe.ts');
    const { h, render } = (globalThis as unknown as { velmoraApp: { preact: typeof import('preact') } }).velmoraApp
      .preact;
    const { Stage } = await load<typeof import('./stage')>('/ui/views/stage/stage.tsx');
    const { randomPiece } = await load<typeof import('../../model/testing/pieces')>('/ui/model/testing/pieces.ts');
    const { buildPlan } = await load<typeof import('../../model/plan')>('/ui/model/plan.ts');
    const { plainLook } = await load<typeof import('../testing/looks')>('/ui/views/testing/looks.ts');
    const style = document.createElement('style');
    style.textContent = `
      .host { position: absolute; left: 0; top: 0; width: 1000px; height: 600px; }
      .stage { position: relative; width: 100%; height: 100%; }
      .stage-canvas { position: absolute; inset: 0; width: 100%; height: 100%; }
      .zoom-select { position: absolute; inset: 0; }
      .zoom-frame { position: absolute; outline: 2px solid orange; }
      .zoom-handle { position: absolute; right: -10px; bottom: -10px; width: 20px; height: 20px; background: orange; }`;
    document.head.append(style);
    const host = document.createElement('div');
    host.className = 'host';
    document.body.append(host);
    const doc = randomPiece(3, { pressesPerHand: 40, instrument: 'button-accordion-b' });
    const plan = buildPlan(doc);
    const reports: unknown[] = [];
    const g = globalThis as unknown as Record<string, unknown>;
    g.__reports = reports;
    const props = {
      ...plainLook,
      doc,
      plan,
      transport: { position: 0 },
      staff: false,
      recordStaff: false,
      chosen: { x: 0.5, y: 0.5, w: 0.4 },
      selecting: true,
      onZoomArea: (area: unknown) => reports.push(area),
      onFrame: () => undefined,
    } as const;
    render(h(Stage, props as never), host);
    const deadline = performance.now() + 20_000;
    while (!host.querySelector('.zoom-frame') && performance.now() < deadline)
      await new Promise((done) => requestAnimationFrame(done));
    const box = (selector: string): Box => {
      const r = host.querySelector(selector)!.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height };
    };
    const canvas = host.querySelector('canvas')!;
    const { stageLayout, notationFor } = await load<typeof import('./stage-layout')>('/ui/views/stage/stage-layout.ts');
    const L = stageLayout(1000, 600, {
      doc,
      plan,
      notation: notationFor(doc, 'file'),
      look: { ...props, zoom: undefined },
      compact: false,
      link: false,
    });
    return {
      frame: box('.zoom-frame'),
      handle: box('.zoom-handle'),
      inst: L.inst!,
      canvas: [canvas.width, canvas.height],
    };
  });
}

describe('the Stage view', () => {
  it('keeps the grip of a drag inside the frame, and a handle press without a move reports nothing', async () => {
    const got = await mountStage();
    expect(got.canvas).toEqual([1000, 600]);
    const mouse = page.page.mouse;
    // A press 30 px right of and 10 px below the frame's centre, moved 50 px right and 20 px down.
    const cx = got.frame.x + got.frame.w / 2;
    const cy = got.frame.y + got.frame.h / 2;
    await mouse.move(cx + 30, cy + 10);
    await mouse.down();
    await mouse.move(cx + 80, cy + 30, { steps: 5 });
    await mouse.up();
    const afterDrag = await page.page.evaluate(() =>
      (globalThis as unknown as { __reports: Array<{ x: number; y: number; w: number }> }).__reports.slice(),
    );
    expect(afterDrag.length).toBe(1);
    // The frame's centre moved by just as much as the pointer.
    expect(afterDrag[0]!.x).toBeCloseTo(0.5 + 50 / got.inst.w, 6);
    expect(afterDrag[0]!.y).toBeCloseTo(0.5 + 20 / got.inst.h, 6);
    expect(afterDrag[0]!.w).toBeCloseTo(0.4, 9);

    await mouse.move(got.handle.x + got.handle.w / 2, got.handle.y + got.handle.h / 2);
    await mouse.down();
    await mouse.up();
    const afterHandle = await page.page.evaluate(
      () => (globalThis as unknown as { __reports: unknown[] }).__reports.length,
    );
    expect(afterHandle).toBe(1);
    expect(page.errors).toEqual([]);
  });
});
