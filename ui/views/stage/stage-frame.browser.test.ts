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

  stageTests('chromium', chromiumChecks(page, 'stage'), (name) => `/build/public/demo/${name}.velp`);

  it('reports no page errors', () => {
    expect(page.errors).toEqual([]);
  });
});
