// composeFrame in a real canvas in Chromium: where each layer lands, the frames that must not
// be drawn at all, a damaged zoom area; the pictures are kept among the test results.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { chromiumChecks, useAudioPage } from '../../testing/browser';
import { stageTests } from '../testing/stage-expect';

const page = useAudioPage();
const results = join(import.meta.dirname, '../../../build/test-results/stage');

type Frame = typeof import('./stage-frame');
type Layout = typeof import('./stage-layout');
type Pieces = typeof import('../../model/testing/pieces');
type Plans = typeof import('../../model/plan');
type Looks = typeof import('../testing/looks');

interface Drawn {
  png: string;
  /** Mean brightness of the bands: caption (top 10 %), middle, staff (bottom band). */
  samples: Record<string, number[]>;
  error: string | null;
}

/** Composes one frame of W × H at `scale` with the given look changes; answers samples and a PNG. */
function compose(
  W: number,
  H: number,
  scale: number,
  options: { video?: boolean; compact?: boolean; zoom?: unknown; caption?: unknown; staff?: boolean },
) {
  return page.run(
    async ({ load }, [W, H, scale, options]) => {
      const frame = await load<Frame>('/ui/views/stage/stage-frame.ts');
      const layout = await load<Layout>('/ui/views/stage/stage-layout.ts');
      const { randomPiece } = await load<Pieces>('/ui/model/testing/pieces.ts');
      const { buildPlan } = await load<Plans>('/ui/model/plan.ts');
      const doc = randomPiece(5, { pressesPerHand: 80, instrument: 'button-accordion-b', chord: 2 });
      const plan = buildPlan(doc);
      const { plainLook } = await load<Looks>('/ui/views/testing/looks.ts');
      const look = { ...plainLook, staff: options.staff ?? true, caption: options.caption, zoom: options.zoom };
      const canvas = document.createElement('canvas');
      canvas.width = Math.max(1, Math.round(W * scale));
      canvas.height = Math.max(1, Math.round(H * scale));
      const ctx = canvas.getContext('2d')!;
      ctx.fillStyle = '#00ff00';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      ctx.setTransform(scale, 0, 0, scale, 0, 0);
      let error: string | null = null;
      try {
        const input = {
          doc,
          plan,
          notation: layout.notationFor(doc, 'file'),
          look,
          compact: options.compact ?? false,
          link: options.video ?? false,
        };
        frame.composeFrame(ctx, W, H, plan.duration / 3, doc.instrument.leftHand.modes[0]?.id ?? '', input as never);
      } catch (e) {
        error = String(e);
      }
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      const mean = (y0: number, y1: number) => {
        if (canvas.height < 2) return [0, 0, 0];
        const d = ctx.getImageData(
          0,
          Math.floor(y0 * canvas.height),
          canvas.width,
          Math.max(1, Math.floor((y1 - y0) * canvas.height)),
        ).data;
        const sum = [0, 0, 0];
        for (let i = 0; i < d.length; i += 4) for (let c = 0; c < 3; c++) sum[c]! += d[i + c]!;
        return sum.map((s) => Math.round(s / (d.length / 4)));
      };
      return {
        png: canvas.toDataURL('image/png'),
        samples: { top: mean(0, 0.04), corner: mean(0.97, 1), middle: mean(0.3, 0.5), all: mean(0, 1) },
        error,
      };
    },
    [W, H, scale, options] as const,
  ) as Promise<Drawn>;
}

function keep(name: string, drawn: Drawn): void {
  mkdirSync(results, { recursive: true });
  writeFileSync(join(results, `${name}.png`), Buffer.from(drawn.png.split(',')[1]!, 'base64'));
}

describe('composeFrame in Chromium', () => {
  it('draws the screen frame over the whole canvas, background first', async () => {
    const drawn = await compose(1280, 720, 1, {});
    keep('screen-1280x720', drawn);
    expect(drawn.error).toBeNull();
    // No test green left anywhere: the background covers the frame.
    expect(drawn.samples.all![1]).toBeLessThan(200);
    expect(drawn.samples.top![1]).toBeLessThan(60);
  });

  it('draws a landscape video frame with its caption band and site line at scale 2', async () => {
    const drawn = await compose(960, 540, 2, {
      video: true,
      caption: { title: 'Waltz in A', site: 'velmora.kestrune.com' },
    });
    keep('video-960x540x2', drawn);
    expect(drawn.error).toBeNull();
    expect(drawn.samples.all![1]).toBeLessThan(200);
  });

  it('draws a portrait video frame in the compact form', async () => {
    const drawn = await compose(540, 960, 2, {
      video: true,
      compact: true,
      caption: { title: 'Waltz in A', site: '' },
    });
    keep('video-540x960x2', drawn);
    expect(drawn.error).toBeNull();
  });

  it.each([
    [0, 720],
    [1280, 0],
    [Number.NaN, 720],
  ])('leaves a %s × %s frame alone', async (W, H) => {
    const drawn = await compose(W, H, 1, {});
    expect(drawn.error).toBeNull();
  });

  it.each([[{ x: 0.5, y: 0.5, w: 0 }], [{ x: 0.5, y: 0.5, w: -3 }], [{ x: Number.NaN, y: 0.5, w: 0.3 }]])(
    'draws with a damaged zoom area %j as with a clamped one',
    async (zoom) => {
      const drawn = await compose(1280, 720, 1, { zoom, staff: false });
      expect(drawn.error).toBeNull();
      expect(drawn.samples.all![1]).toBeLessThan(200);
    },
  );

  it.each([
    ['everything', { staff: true, lanes: true }],
    [
      'zoomed, left hand hidden, with a caption',
      {
        staff: true,
        lanes: true,
        zoom: { x: 0.3, y: 0.5, w: 0.3 },
        hidden: { R: false, L: true },
        caption: { title: 'Waltz in A', site: '' },
      },
    ],
    ['no staff, no lanes', { staff: false, lanes: false }],
  ])('shows on its stacked canvases what one composed frame shows: %s', async (name, look) => {
    const got = await page.run(
      async ({ load }, [look, scale]) => {
        const frame = await load<Frame>('/ui/views/stage/stage-frame.ts');
        const { ScreenLayers } = await load<typeof import('./screen-layers')>('/ui/views/stage/screen-layers.ts');
        const layout = await load<Layout>('/ui/views/stage/stage-layout.ts');
        const { randomPiece } = await load<Pieces>('/ui/model/testing/pieces.ts');
        const { buildPlan } = await load<Plans>('/ui/model/plan.ts');
        const { plainLook } = await load<Looks>('/ui/views/testing/looks.ts');
        const doc = randomPiece(5, { pressesPerHand: 80, instrument: 'button-accordion-b', chord: 2 });
        const plan = buildPlan(doc);
        const [W, H] = [1111, 653.5];
        const input = {
          doc,
          plan,
          notation: layout.notationFor(doc, 'file'),
          look: { ...plainLook, ...look },
          compact: false,
          link: false,
        };
        const position = plan.duration / 3;
        const leftMode = doc.instrument.leftHand.modes[0]?.id ?? '';
        const whole = document.createElement('canvas');
        [whole.width, whole.height] = [Math.round(W * scale), Math.round(H * scale)];
        const wholeContext = whole.getContext('2d')!;
        wholeContext.setTransform(scale, 0, 0, scale, 0, 0);
        frame.composeFrame(wholeContext, W, H, position, leftMode, input);

        const holder = document.createElement('div');
        const layers = new ScreenLayers(() => holder.appendChild(document.createElement('canvas')));
        const parts = frame.frameParts(W, H, position, leftMode, input);
        layers.draw(parts, scale, 'look');
        const stacked = document.createElement('canvas');
        [stacked.width, stacked.height] = [whole.width, whole.height];
        const stackedContext = stacked.getContext('2d')!;
        for (const canvas of holder.querySelectorAll('canvas'))
          stackedContext.drawImage(canvas, parseFloat(canvas.style.left) * scale, parseFloat(canvas.style.top) * scale);
        const a = wholeContext.getImageData(0, 0, whole.width, whole.height).data;
        const b = stackedContext.getImageData(0, 0, whole.width, whole.height).data;
        let most = 0;
        let differ = 0;
        for (let i = 0; i < a.length; i++) {
          const d = Math.abs(a[i]! - b[i]!);
          if (d > 0) differ++;
          most = Math.max(most, d);
        }
        return {
          parts: parts.map((p) => p.name),
          most,
          differ: differ / a.length,
          png: stacked.toDataURL('image/png'),
        };
      },
      [look, 1.5] as const,
    );
    keep(`stacked-${name.replace(/[^a-z]+/g, '-')}`, { png: got.png, samples: {}, error: null });
    expect(got.parts.length).toBeGreaterThan(2);
    // A part drawn on a transparent canvas and laid over the rest rounds its half-covered
    // pixels once more than when drawn straight over it: one or two levels, nothing visible.
    expect(got.most).toBeLessThanOrEqual(2);
    expect(got.differ).toBeLessThan(0.05);
  });

  it('paints the background straight onto its own canvas, with no kept copy beside it', async () => {
    const made = await page.run(async ({ load }) => {
      const frame = await load<Frame>('/ui/views/stage/stage-frame.ts');
      const { layerStats } = await load<typeof import('../layers')>('/ui/views/layers.ts');
      const { randomPiece } = await load<Pieces>('/ui/model/testing/pieces.ts');
      const { buildPlan } = await load<Plans>('/ui/model/plan.ts');
      const layout = await load<Layout>('/ui/views/stage/stage-layout.ts');
      const { plainLook } = await load<Looks>('/ui/views/testing/looks.ts');
      const doc = randomPiece(5, { pressesPerHand: 20, instrument: 'button-accordion-b', chord: 2 });
      const plan = buildPlan(doc);
      const input = {
        doc,
        plan,
        notation: layout.notationFor(doc, 'file'),
        look: plainLook,
        compact: false,
        link: false,
      };
      // A size no other check draws at, so nothing is kept for it yet.
      const [W, H] = [777, 333];
      const parts = frame.frameParts(W, H, 0, doc.instrument.leftHand.modes[0]?.id ?? '', input);
      const canvas = document.createElement('canvas');
      [canvas.width, canvas.height] = [W, H];
      const before = layerStats.surfaces;
      parts.find((part) => part.name === 'background')!.draw(canvas.getContext('2d')!);
      const corner = canvas.getContext('2d')!.getImageData(W / 2, 10, 1, 1).data[3]!;
      return { surfaces: layerStats.surfaces - before, corner };
    }, []);
    expect(made).toEqual({ surfaces: 0, corner: 255 });
  });

  stageTests('chromium', chromiumChecks(page, 'stage'), (name) => `/build/public/demo/${name}.velp`);

  it('reports no page errors', () => {
    expect(page.errors).toEqual([]);
  });
});
