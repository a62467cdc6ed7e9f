// What a composed stage frame must show, by numbers, asserted the same way in Chromium and
// in the program's own WebKitGTK web view; runs in Node on the JSON results of
// ./stage-checks. The pictures are saved among the test results for a person to look at.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { expect, it } from 'vitest';
import type { CheckRunner } from '../../testing/page-checks';
import type { RGB } from './stage-checks';

const resultsDir = resolve(import.meta.dirname, '../../../build/test-results/stage');

function savePicture(name: string, dataUrl: string): void {
  mkdirSync(resultsDir, { recursive: true });
  writeFileSync(join(resultsDir, name), Buffer.from(dataUrl.replace(/^data:image\/png;base64,/, ''), 'base64'));
}

/** Every channel within `tolerance` of the wanted colour. */
function near(got: RGB, want: RGB, tolerance: number, what: string): void {
  got.forEach((c, i) =>
    expect(Math.abs(c - want[i]!), `${what}: ${got.join()} against ${want.join()}`).toBeLessThanOrEqual(tolerance),
  );
}

/** The composed frame's tests for one engine; `demo` gives a demo archive's address in that page. */
export function stageTests(engine: string, check: CheckRunner<'stage'>, demo: (name: string) => string): void {
  it.each(['video', 'screen'] as const)(
    'lays out the %s frame of a demo where its layout puts every band and layer, in their colours',
    async (kind) => {
      const got = await check('frameAreas', demo('button-accordion-demo'), kind);
      savePicture(`${kind}-areas-${engine}.png`, got.png);

      // The background: the stretched radial gradient wherever nothing else is drawn.
      for (const point of got.background) near(point.got, point.want, 3, `background at ${point.at.join()}`);

      if (kind === 'video') {
        // The caption band darkens the background to 45 % over its 52 rows (104 pixels at scale 2).
        expect(Math.abs(got.caption!.rows - got.caption!.want)).toBeLessThanOrEqual(1);
        near(got.caption!.darkened, got.caption!.plain.map((c) => Math.round(0.45 * c)) as RGB, 2, 'caption band');
        // The site line band has no fill of its own; its text is bright at the centre only.
        near(got.siteLine!.plain, got.siteLine!.want, 3, 'site line band');
        expect(got.siteLine!.centre).toBeGreaterThan(120);
        expect(got.siteLine!.aside).toBeLessThan(40);
      } else {
        expect(got.caption).toBeNull();
        expect(got.siteLine).toBeNull();
      }

      // The staff band: its header nearly opaque, the ten staff lines where the frame puts them.
      near(got.staffBand.header, [16, 14, 12], 3, 'staff header');
      for (const line of got.staffLines.lines) expect(line).toBeGreaterThan(70);
      for (const space of got.staffLines.spaces) expect(space).toBeLessThan(35);
      expect(got.playhead.at[0]).toBeGreaterThan(150);
      expect(got.playhead.at[1]).toBeLessThan(100);
      expect(got.playhead.beside[0]).toBeLessThan(60);

      // Each lane tints the background in its hand's colour beside its case, and not above it.
      expect(got.lanes.map((lane) => lane.hand).sort()).toEqual(['L', 'R']);
      for (const lane of got.lanes) {
        const [channel, name] = lane.hand === 'R' ? [2, 'blue'] : [0, 'red'];
        expect(lane.tint[channel]! - lane.bare[channel]!, `${lane.hand} lane ${name}`).toBeGreaterThan(6);
        expect(
          Math.abs(lane.above[channel]! - lane.aboveBare[channel]!),
          `above the ${lane.hand} lane`,
        ).toBeLessThanOrEqual(3);
      }

      // The instrument's cases end where the layout's instrument rectangle does.
      for (const { edge, got: found, want } of got.edges)
        expect(Math.abs(found - want), `${edge} edge`).toBeLessThanOrEqual(3);
    },
  );
}
