// Which way of layering a stage-sized picture the program's WebKitGTK web view paints cheaply:
// display frames a second, the longest gap and script ms a frame for each way of changing
// the parts a playing stage changes (both lanes, a dozen buttons, the staff band) while the
// rest stays. Plain fills stand in for the drawing, so the figures are WebKit's own cost.
// Two small squares far apart against one tell whether a canvas is repainted by its changed
// rectangles or by their bounds; the staff band beside the rest, once redrawn and once kept on
// a wide canvas that a transform moves, tells whether moving kept pixels is cheaper than
// drawing them. Changed rectangles put back from a kept picture of the fixed part (the whole
// picture under a clip, its part copied from a canvas, its part copied from an ImageBitmap)
// tell whether a clip narrows what is repainted and what copying from a large picture costs.
// `--compositing` runs the web view with WebKit's accelerated compositing, which the program
// turns off, to tell whether it paints any of these more cheaply.
// Needs the test build. Run: npx tsx tools/bench/layering-bench.ts [seconds] [--compositing]
import { cpus, loadavg } from 'node:os';
import { x11 } from '../../host/tests/e2e/harness';
import { inProgram } from './bench-start';

const seconds = Number(process.argv[2] ?? 4);
/** `--compositing` runs the web view with WebKit's accelerated compositing, which the program turns off. */
const compositing = process.argv.includes('--compositing');
const sizes: Array<[number, number]> = [
  [1280, 800],
  [1920, 1080],
];
const ways = [
  'idle',
  'one canvas, whole frame filled',
  'one canvas, changed rectangles (lanes, buttons)',
  'one canvas, changed rectangles (lanes, buttons, staff)',
  'fixed canvas + live canvas, changed rectangles cleared and filled',
  'fixed canvas + a canvas per moving part (lanes, staff, instrument)',
  'fixed canvas + live canvas, transferred to an OffscreenCanvas',
  'one canvas, two small squares at opposite corners',
  'one canvas, changed rectangles (lanes, buttons) + staff canvas beside it, whole',
  'one canvas, changed rectangles (lanes, buttons) + wide staff canvas moved by a transform',
  'one canvas, one small square',
  'one canvas, changed rectangles (lanes, buttons), each the whole fixed picture clipped',
  'one canvas, changed rectangles (lanes, buttons), each its part of the fixed picture',
  'one canvas, changed rectangles (lanes, buttons, staff), each its part of the fixed picture',
  'one canvas, changed rectangles (lanes, buttons), each its part of the fixed picture as an ImageBitmap',
];

// The page's part: builds the layers over the window, runs `seconds`, answers the figures.
const page = `
  const [way, seconds, chrome] = args;
  const W = innerWidth, H = innerHeight - chrome;
  const staffH = 210, lane = 110;
  const holder = document.createElement('div');
  holder.style.cssText = 'position:fixed;left:0;top:' + chrome + 'px;width:' + W + 'px;height:' + H + 'px;z-index:99999;overflow:hidden;background:#0d0b0a';
  document.body.append(holder);
  const canvasAt = (x, y, w, h) => {
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    c.style.cssText = 'position:absolute;left:' + x + 'px;top:' + y + 'px;width:' + w + 'px;height:' + h + 'px';
    holder.append(c);
    return c;
  };
  const lanes = [{ x: 16, y: 16, w: lane, h: H - staffH - 32 }, { x: W - 16 - lane, y: 16, w: lane, h: H - staffH - 32 }];
  const staff = { x: 0, y: H - staffH, w: W, h: staffH };
  const inst = { x: 16 + lane, y: 16, w: W - 32 - 2 * lane, h: H - staffH - 32 };
  const buttons = Array.from({ length: 12 }, (_, i) => ({ x: inst.x + 40 + ((i * 97) % (inst.w - 120)), y: inst.y + 30 + ((i * 53) % (inst.h - 80)), w: 36, h: 36 }));
  const fixed = (ctx) => {
    const g = ctx.createRadialGradient(W / 2, 0.4 * H, 0, W / 2, 0.4 * H, 0.75 * W);
    g.addColorStop(0, '#3a2a24'); g.addColorStop(1, '#0d0b0a');
    ctx.fillStyle = g; ctx.fillRect(0, 0, W, H);
  };
  const colour = (n) => 'hsl(' + ((n * 37) % 360) + ', 60%, 50%)';
  let draw;
  if (way === 0) draw = () => {};
  else if (way === 1) {
    const ctx = canvasAt(0, 0, W, H).getContext('2d');
    draw = (n) => { fixed(ctx); ctx.fillStyle = colour(n); for (const r of [...lanes, ...buttons]) ctx.fillRect(r.x, r.y + (n % 20), r.w, r.h - 20); ctx.fillRect(staff.x, staff.y, staff.w, staff.h); };
  } else if (way === 2 || way === 3) {
    const ctx = canvasAt(0, 0, W, H).getContext('2d');
    fixed(ctx);
    const parts = way === 2 ? [...lanes, ...buttons] : [...lanes, ...buttons, staff];
    draw = (n) => { ctx.fillStyle = colour(n); for (const r of parts) ctx.fillRect(r.x, r.y, r.w, r.h); };
  } else if (way === 4 || way === 6) {
    fixed(canvasAt(0, 0, W, H).getContext('2d'));
    const live = canvasAt(0, 0, W, H);
    const ctx = way === 6 ? live.transferControlToOffscreen().getContext('2d') : live.getContext('2d');
    draw = (n) => { ctx.fillStyle = colour(n); for (const r of [...lanes, ...buttons, staff]) { ctx.clearRect(r.x, r.y, r.w, r.h); ctx.fillRect(r.x + 4, r.y + (n % 9), r.w - 8, r.h - 10); } };
  } else if (way === 7) {
    const ctx = canvasAt(0, 0, W, H).getContext('2d');
    fixed(ctx);
    draw = (n) => { ctx.fillStyle = colour(n); ctx.fillRect(0, 0, 100, 100); ctx.fillRect(W - 100, H - 100, 100, 100); };
  } else if (way === 8 || way === 9) {
    const ctx = canvasAt(0, 0, W, H - staffH).getContext('2d');
    fixed(ctx);
    const parts = [...lanes, ...buttons];
    let move;
    if (way === 8) {
      const s = canvasAt(0, H - staffH, W, staffH).getContext('2d');
      move = (n) => { s.fillStyle = '#222'; s.fillRect(0, 0, W, staffH); s.fillStyle = colour(n); for (let x = -(n * 3) % 40; x < W; x += 40) s.fillRect(x, 20, 6, staffH - 40); };
    } else {
      const box = document.createElement('div');
      box.style.cssText = 'position:absolute;left:0;top:' + (H - staffH) + 'px;width:' + W + 'px;height:' + staffH + 'px;overflow:hidden';
      holder.append(box);
      const strip = document.createElement('canvas');
      strip.width = 3 * W; strip.height = staffH;
      strip.style.cssText = 'position:absolute;left:0;top:0;width:' + 3 * W + 'px;height:' + staffH + 'px';
      box.append(strip);
      const s = strip.getContext('2d');
      s.fillStyle = '#222'; s.fillRect(0, 0, 3 * W, staffH);
      for (let x = 0; x < 3 * W; x += 40) { s.fillStyle = colour(x); s.fillRect(x, 20, 6, staffH - 40); }
      move = (n) => { strip.style.transform = 'translateX(' + -((n * 3) % (2 * W)) + 'px)'; };
    }
    draw = (n) => { ctx.fillStyle = colour(n); for (const r of parts) ctx.fillRect(r.x, r.y, r.w, r.h); move(n); };
  } else if (way === 10) {
    const ctx = canvasAt(0, 0, W, H).getContext('2d');
    fixed(ctx);
    draw = (n) => { ctx.fillStyle = colour(n); ctx.fillRect(0, 0, 100, 100); };
  } else if (way >= 11 && way <= 14) {
    const ctx = canvasAt(0, 0, W, H).getContext('2d');
    const drawn = document.createElement('canvas');
    drawn.width = W; drawn.height = H;
    fixed(drawn.getContext('2d'));
    const picture = way === 14 ? await createImageBitmap(drawn) : drawn;
    ctx.drawImage(picture, 0, 0);
    const parts = way === 13 ? [...lanes, ...buttons, staff] : [...lanes, ...buttons];
    draw = (n) => {
      for (const r of parts) {
        if (way === 11) { ctx.save(); ctx.beginPath(); ctx.rect(r.x, r.y, r.w, r.h); ctx.clip(); ctx.drawImage(picture, 0, 0); ctx.restore(); }
        else ctx.drawImage(picture, r.x, r.y, r.w, r.h, r.x, r.y, r.w, r.h);
        ctx.fillStyle = colour(n); ctx.fillRect(r.x + 4, r.y + (n % 9), r.w - 8, r.h - 10);
      }
    };
  } else {
    fixed(canvasAt(0, 0, W, H).getContext('2d'));
    const parts = [...lanes, staff, inst].map((r) => ({ r, ctx: canvasAt(r.x, r.y, r.w, r.h).getContext('2d') }));
    draw = (n) => {
      for (const { r, ctx } of parts) {
        ctx.fillStyle = colour(n);
        if (r === inst) for (const b of buttons) { ctx.clearRect(b.x - r.x, b.y - r.y, b.w, b.h); ctx.fillRect(b.x - r.x + 2, b.y - r.y + 2, b.w - 4, b.h - 4); }
        else { ctx.clearRect(0, 0, r.w, r.h); ctx.fillRect(4, n % 9, r.w - 8, r.h - 10); }
      }
    };
  }
  const frame = () => new Promise((done) => requestAnimationFrame(done));
  for (let i = 0; i < 30; i++) { draw(i); await frame(); }
  const scripts = [];
  let frames = 0, longest = 0, last = await frame();
  const end = last + seconds * 1000;
  for (let n = 0; last < end; n++) {
    const start = performance.now();
    draw(n);
    scripts.push(performance.now() - start);
    const now = await frame();
    frames++;
    longest = Math.max(longest, now - last);
    last = now;
  }
  holder.remove();
  scripts.sort((a, b) => a - b);
  return { fps: frames / seconds, longest, script: scripts[scripts.length >> 1] };
`;

await inProgram(
  { probe: null, env: () => (compositing ? { WEBKIT_DISABLE_COMPOSITING_MODE: '0' } : {}) },
  async ({ program, player }) => {
    for (const [w, h] of sizes) {
      x11(player.display, 'xdotool', ['windowsize', '--sync', player.window, String(w), String(h)]);
      await new Promise((done) => setTimeout(done, 500));
      console.log(
        `\n${w} × ${h} window, stage below a 252 px top (load average ${loadavg()[0]!.toFixed(1)} on ${cpus().length} cores)`,
      );
      console.log(`${'way'.padEnd(70)} ${'fps'.padStart(6)} ${'gap ms'.padStart(7)} ${'script'.padStart(7)}`);
      for (const [i, name] of ways.entries()) {
        const got = await program.session
          .run<{ fps: number; longest: number; script: number }>(page, i, seconds, 252)
          .catch((e: unknown) => {
            console.log(`${name.padEnd(70)} failed: ${e instanceof Error ? e.message : String(e)}`);
            return undefined;
          });
        if (got)
          console.log(
            `${name.padEnd(70)} ${got.fps.toFixed(1).padStart(6)} ${got.longest.toFixed(0).padStart(7)} ${got.script.toFixed(2).padStart(7)}`,
          );
      }
    }
  },
);
