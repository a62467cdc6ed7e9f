// Figures for video recording in the real program (test build), a minute by default: the
// engine plays a piece while the real stage composes the screen and every video frame
// ("stage": pulses on one button, whose lighting up is found in the saved picture; "dense":
// the generated 20,000-press piece looped from its densest passage on), or while a flat stand-in
// flashes with each pulse ("flat"). The video is written as it is made into a file of the
// host's, which the native save dialog moves where the bench chose; GStreamer's tools and the
// muxer's reader read it back.
// Run: npx tsx tools/bench/video-bench.ts [seconds] [mp4|webm] [landscape|portrait] [stage|dense|flat]
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';

import type { SceneResult } from '../../ui/app/testing/recording-scene';
import { answerSaveDialog, launchProgram, openWorkspace, waitFor } from '../../host/tests/e2e/harness';
import {
  brightOnsets,
  decodeBrightness,
  decodeSound,
  discovererReport,
  levelOnsets,
  median,
  offsetsToNearest,
  readDiscovererReport,
  soundOnsets,
} from '../../host/tests/e2e/media';
import { videoPackets } from '../../host/tests/e2e/video-packets';

const seconds = Number(process.argv[2] ?? 60);
const container = process.argv[3] ?? 'mp4';
const format = process.argv[4] ?? 'landscape';
const scene = process.argv[5] ?? 'stage';

/** The program's web process: the descendant that runs the page (the largest, if several). */
function webProcess(program: number): number | undefined {
  const parents = new Map<number, number>();
  const names = new Map<number, string>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
      names.set(Number(entry), stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')));
    } catch {
      // gone meanwhile
    }
  }
  const descends = (pid: number): boolean => {
    for (let p = parents.get(pid); p !== undefined && p > 1; p = parents.get(p)) if (p === program) return true;
    return false;
  };
  let found: { pid: number; rss: number } | undefined;
  for (const [pid, name] of names) {
    if (!name.startsWith('WebKitWebProces') || !descends(pid)) continue;
    const rss = processMemory(pid)?.rss ?? 0;
    if (!found || rss > found.rss) found = { pid, rss };
  }
  return found?.pid;
}

/** A process's memory (MB): resident, proportional, and of that its anonymous pages (heaps, buffers). */
function processMemory(pid: number): { rss: number; pss: number; anonymous: number } | undefined {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name: string) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0) / 1024;
    return { rss: field('Rss'), pss: field('Pss'), anonymous: field('Pss_Anon') };
  } catch {
    return undefined;
  }
}

/** Least-squares slope of y over x. */
function slope(points: Array<[number, number]>): number {
  const n = points.length;
  const mx = points.reduce((s, [x]) => s + x, 0) / n;
  const my = points.reduce((s, [, y]) => s + y, 0) / n;
  let num = 0;
  let den = 0;
  for (const [x, y] of points) {
    num += (x - mx) * (y - my);
    den += (x - mx) ** 2;
  }
  return den === 0 ? 0 : num / den;
}

/**
 * The runs of grid steps that no frame in the file stands in, by length ("3 × 1, 1 × 4 steps"),
 * and where the runs of more than two steps begin (s into the file).
 */
function holes(times: readonly number[]): string {
  const slots = [...new Set(times.map((t) => Math.floor(t * 30 + 1e-3)))].sort((a, b) => a - b);
  const runs = new Map<number, number>();
  const long: string[] = [];
  for (let i = 1; i < slots.length; i++) {
    const run = slots[i]! - slots[i - 1]! - 1;
    if (run > 0) runs.set(run, (runs.get(run) ?? 0) + 1);
    if (run > 2) long.push(`${run} at ${((slots[i - 1]! + 1) / 30).toFixed(2)} s`);
  }
  if (runs.size === 0) return 'none';
  const counts = [...runs]
    .sort(([a], [b]) => a - b)
    .map(([run, n]) => `${n} × ${run}`)
    .join(', ');
  return `${counts} steps${long.length > 0 ? ` (${long.slice(0, 12).join(', ')}${long.length > 12 ? ', …' : ''})` : ''}`;
}

const loadAtStart = loadavg();
const workspace = await openWorkspace();
const env: NodeJS.ProcessEnv = {};
if (container === 'webm') {
  const script = join(workspace.home, 'containers.js');
  writeFileSync(script, `window.velmoraTestVideoContainers = ['webm'];`);
  env.VELMORA_TEST_PAGE_SCRIPT = script;
}
const program = await launchProgram(workspace.display, workspace.home, env);
try {
  const pid = program.child.pid ?? 0;
  await program.session.run(
    `await import('./assets/app-probe.js');
    window.__scene = velmoraApp.video.recordScene({ seconds: args[0], format: args[1], scene: args[2] }).then((r) => (window.__result = r), (e) => (window.__result = { error: String(e) }));
    return null;`,
    seconds,
    format,
    scene,
  );
  const memory: Array<[number, number]> = [];
  const began = Date.now();
  let web: number | undefined;
  const result = await waitFor(
    'the recording',
    async () => {
      web ??= webProcess(pid);
      const figures = web === undefined ? undefined : processMemory(web);
      const sample: [number, number] = [(Date.now() - began) / 1000, figures?.rss ?? 0];
      // A line each 10 s, so a run shows its course as it goes; WebKit gives the page no
      // figure of its script heap, so the process's own are all there is.
      if (figures && Math.floor(sample[0] / 10) > Math.floor((memory.at(-1)?.[0] ?? -10) / 10))
        console.log(
          `  ${Math.round(sample[0])} s: web process RSS ${figures.rss.toFixed(0)} MB, PSS ${figures.pss.toFixed(0)} MB, anonymous ${figures.anonymous.toFixed(0)} MB; load ${loadavg()[0]!.toFixed(1)}`,
        );
      memory.push(sample);
      return (
        (await program.session.run<SceneResult | { error: string } | null>('return window.__result ?? null;')) ??
        undefined
      );
    },
    (seconds + 60) * 1000,
  );
  if ('error' in result) throw new Error(result.error);
  const path = join(workspace.home, `bench.${result.type.includes('mp4') ? 'mp4' : 'webm'}`);
  await program.session.run(`window.__saved = velmoraApp.video.saveLastVideo(); return null;`);
  const answered = Date.now();
  await answerSaveDialog(workspace.display, program, { accept: true, name: path });
  const writeMs = Date.now() - answered;

  const { stats } = result;
  const played = result.playedMs / 1000;
  const report = discovererReport(path);
  const info = readDiscovererReport(report);
  // The dense piece has no pulses to find in the sound.
  const heard = scene === 'dense' ? [] : soundOnsets(decodeSound(path));
  // The stage's pulsed button, cut out of the picture, lights up with each pulse.
  const { button } = result;
  const seen =
    scene === 'flat'
      ? brightOnsets(decodeBrightness(path))
      : button === null || info.video === undefined
        ? []
        : levelOnsets(
            decodeBrightness(path, {
              left: Math.round(button.x - button.r),
              top: Math.round(button.y - button.r),
              right: info.video.width - Math.round(button.x + button.r),
              bottom: info.video.height - Math.round(button.y + button.r),
            }),
          );
  // Picture minus sound for each pulse seen; and the sound against the engine's position.
  const offsets = offsetsToNearest(heard, seen).filter((d) => Math.abs(d) < 0.2);
  const expected = result.pulses.map((t) => result.reading.time + t - result.reading.position);
  const soundLate = offsetsToNearest(expected, heard).filter((d) => Math.abs(d) < 0.2);
  const recording = memory.filter(([t]) => t <= played);
  const fmt = (n: number, digits = 1) => n.toFixed(digits);
  const loads = (l: number[]) => l.map((x) => x.toFixed(1)).join(' ');
  console.log(`load average (1, 5, 15 min) ${loads(loadAtStart)} at the start, ${loads(loadavg())} at the end`);
  console.log(
    `recording ${fmt(played)} s, ${result.container} (${result.type}), ${format}, ${scene === 'flat' ? 'flat stand-in' : scene === 'dense' ? 'the real stage, the generated 20,000-press piece looped from its densest passage' : 'the real stage, pulses on one button'}`,
  );
  const due = stats.framesEncoded + stats.framesDropped;
  const { video: packets } = await videoPackets(path);
  console.log(
    `  frames encoded        ${stats.framesEncoded} of ${due} due on the 1/30 s grid (${fmt(stats.framesEncoded / played)} a second; display ${fmt(result.displayFrames / played)} a second)`,
  );
  console.log(
    `  composed afterwards   ${result.framesFilled} for steps that the display passed over (${fmt((100 * result.framesFilled) / Math.max(1, due), 2)} %)`,
  );
  console.log(
    `  frames in the file    ${packets.count} (${fmt((100 * packets.count) / Math.max(1, due), 2)} % of those due); steps without one: ${holes(packets.times)}`,
  );
  console.log(
    `  frames dropped        ${stats.framesDropped} (${fmt((100 * stats.framesDropped) / Math.max(1, due), 2)} %): ${stats.framesMissed} steps without a display frame, ${stats.framesDropped - stats.framesMissed} refused at the encoder's queue`,
  );
  console.log(`  longest encoder queue ${stats.longestQueue}`);
  console.log(
    `  frame hand-over       ${fmt(stats.pushMs / Math.max(1, stats.framesEncoded), 2)} ms a frame on the page's thread`,
  );
  console.log(
    `  encoded               ${fmt(stats.bytes / 1e6)} MB, ${fmt((stats.bytes * 8) / played / 1e6, 2)} Mbit/s`,
  );
  // A long run is judged after two minutes, once the page's caches and the encoders have
  // filled; a short one after 30 s.
  const settle = seconds >= 600 ? 120 : 30;
  const settled = recording.filter(([t]) => t >= settle);
  console.log(
    `  web process memory    ${fmt(recording[0]?.[1] ?? NaN, 0)} MB at the start, ${fmt(Math.max(...recording.map(([, m]) => m)), 0)} MB peak, ${fmt(slope(recording) * 60, 1)} MB a minute`,
  );
  if (settled.length > 1) {
    const low = Math.min(...settled.map(([, m]) => m));
    const high = Math.max(...settled.map(([, m]) => m));
    const trend = slope(settled) * 60;
    const minutes = (settled.at(-1)![0] - settled[0]![0]) / 60;
    console.log(
      `  after the first ${settle} s ${fmt(settled[0]![1], 0)} MB, then ${fmt(low, 0)}–${fmt(high, 0)} MB (spread ${fmt(high - low, 0)} MB), ${fmt(trend, 2)} MB a minute (${fmt(trend * minutes, 0)} MB over the ${fmt(minutes, 1)} min)`,
    );
    // Single samples catch memory taken and given back within seconds; each whole minute's
    // median is the level it swings about.
    const byMinute: number[][] = [];
    for (const [t, m] of settled) (byMinute[Math.floor((t - settle) / 60)] ??= []).push(m);
    const medians = byMinute.slice(0, Math.floor(minutes)).map(median);
    if (medians.length > 1)
      console.log(
        `  minute medians        ${fmt(Math.min(...medians), 0)}–${fmt(Math.max(...medians), 0)} MB over ${medians.length} min (spread ${fmt(Math.max(...medians) - Math.min(...medians), 0)} MB): ${medians.map((m) => fmt(m, 0)).join(' ')}`,
      );
  }
  console.log(
    `  stop to finished file ${fmt(result.stopMs, 0)} ms; dialog answer to written file ${writeMs} ms (${fmt(statSync(path).size / 1e6)} MB)`,
  );
  console.log(
    `  file                  ${info.container}, ${info.video?.codec} ${info.video?.width} × ${info.video?.height}, ${info.audio?.codec}, ${fmt(info.duration, 2)} s`,
  );
  console.log(
    `  tracks end            video ${fmt(stats.lastVideoUs / 1e6, 3)} s, audio ${fmt(stats.lastAudioUs / 1e6, 3)} s (audio − video ${fmt((stats.lastAudioUs - stats.lastVideoUs) / 1e3, 0)} ms)`,
  );
  // The dense piece has no pulses to find in the sound or the picture.
  if (scene !== 'dense') {
    console.log(`  pulses                ${heard.length} heard, ${seen.length} seen`);
    console.log(
      `  picture − sound       median ${fmt(1000 * median(offsets.slice(0, 10)), 0)} ms over the first 10 pulses, ${fmt(1000 * median(offsets.slice(-10)), 0)} ms over the last 10 (30 frames a second after decoding: ±17 ms)`,
    );
    console.log(
      `  sound − position      median ${fmt(1000 * median(soundLate.slice(0, 10)), 0)} ms over the first 10 pulses, ${fmt(1000 * median(soundLate.slice(-10)), 0)} ms over the last 10`,
    );
  }
  console.log(`gst-discoverer-1.0 on the saved file:\n${report.trimEnd()}`);
} finally {
  await program.stop();
  await workspace.close();
}
