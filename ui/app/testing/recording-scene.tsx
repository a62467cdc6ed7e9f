// The recording scene, for the recording checks and benchmark in the program's own web view:
// the real engine plays while frames are recorded with its sound. Either a flat stand-in for
// the stage draws each frame, paced as the stage paces them, bright while a pulse sounds and
// dark between pulses, with a bar that moves every frame ("flat"); or the real Stage view runs
// in a window-sized element, its frame loop composing the screen and every video frame as in
// the player, with pulses on one button ("stage") or the generated 20,000-press piece looped
// from just before its densest passage to its end, to load the composer ("dense"). Pulses are
// short presses with gaps that repeat only every 1.6 s, so sound shifted against the picture
// cannot line up with other pulses; their lighting up can be found in the saved picture.
import { render } from 'preact';
import { PlaybackEngine } from '../../audio/engine';
import type { Piece } from '../../model/documents';
import { buildPlan, type Press } from '../../model/plan';
import { pieceOf, press, randomPiece } from '../../model/testing/pieces';
import { boardGeometry, handFlip, instrumentGeometry } from '../../views/instrument';
import {
  Stage,
  notationFor,
  stageLayout,
  noVideoBacklog,
  videoFramesDue,
  type PositionReading,
  type VideoBacklog,
  type VideoFrames,
} from '../../views/stage';
import { plainLook as look } from '../../views/testing/looks';
import { rightButton } from '../../views/testing/notation-fixture';
import { densestWindow } from '../../views/testing/stage-bench';
import {
  type HostVideoFile,
  activeVideoFrame,
  pushVideoFrame,
  saveVideo,
  canRecordVideo,
  chosenVideoFormat,
  findVideoSupport,
  type RecordFormat,
} from '../recording';
import { readyRecordingTap, startRecording, type RecordingStats, type Video } from '../recording/video-recorder';

export interface SceneOptions {
  readonly seconds: number;
  readonly format: RecordFormat;
  /** What draws the frames; the flat stand-in unless told. */
  readonly scene?: 'flat' | 'stage' | 'dense';
  /** Each flat pulse's length, s. */
  readonly length?: number;
}

export interface SceneResult {
  readonly container: string | undefined;
  readonly type: string;
  readonly size: number;
  readonly cut: boolean;
  readonly stats: RecordingStats;
  /** Wall time from the start of playing to the stop, ms. */
  readonly playedMs: number;
  /** Wall time from the stop to the finished video, ms. */
  readonly stopMs: number;
  /** Display frames seen while recording. */
  readonly displayFrames: number;
  /** Video frames composed for grid steps that the display passed over. */
  readonly framesFilled: number;
  /**
   * Where the engine's position (s) stood at a time of the recording (s): of the readings taken
   * with every display frame, the median one, since a busy machine moves the audio clock on in
   * uneven steps and any one reading may fall between them. Both 0 without pulses.
   */
  readonly reading: { readonly time: number; readonly position: number };
  /** Piece times (s) at which the pulses start (none for the dense piece). */
  readonly pulses: number[];
  /** Where the stage's pulsed button lies in the video picture, in its pixels. */
  readonly button: { readonly x: number; readonly y: number; readonly r: number } | null;
}

const PULSE_GAPS = [0.4, 0.7, 0.5];
const PULSE_PPQ_PER_SECOND = 2 * 960;
const pulseButton = rightButton(69);

/** Start times (s) of pulses `length` long from 0.5 s on, ending before `seconds`. */
function pulseStarts(seconds: number, length: number): number[] {
  const starts: number[] = [];
  for (let i = 0, t = 0.5; t + length < seconds; t += PULSE_GAPS[i % PULSE_GAPS.length]!, i++) starts.push(t);
  return starts;
}

/** Pulses as presses the engine plays directly, on a few pitches. */
export function pulses(seconds: number, length: number): Press[] {
  return pulseStarts(seconds, length).map((t, i) => ({
    id: `p${i}`,
    hand: 'R',
    button: 'R-k69',
    finger: null,
    fingerHidden: false,
    pitches: [69 + (i % 5)],
    start: t,
    end: t + length,
  }));
}

/** Pulses on the stage's one button, 0.15 s long. */
function pulsePiece(seconds: number): Piece {
  const dur = Math.round(0.15 * PULSE_PPQ_PER_SECOND);
  return pieceOf({
    events: pulseStarts(seconds, 0.15).map((t) => press(pulseButton, Math.round(t * PULSE_PPQ_PER_SECOND), { dur })),
  });
}

const caption = { title: 'A recorded piece', site: 'velmora.kestrune.com' };

/** Where the pulsed button's centre lies in a video frame, in the video's pixels. */
function buttonInVideo(doc: Piece, format: RecordFormat): SceneResult['button'] {
  const [W, H] = format === 'landscape' ? [960, 540] : [540, 960];
  const input = {
    doc,
    plan: buildPlan(doc),
    notation: notationFor(doc, 'file'),
    look: { ...look, caption, zoom: undefined },
    compact: format === 'portrait',
    link: true,
  };
  const { area } = stageLayout(W, H, input);
  const g = area && instrumentGeometry(doc.instrument.rightHand, doc.instrument.leftHand, area, look.view);
  const board = g && boardGeometry(doc.instrument.rightHand, g.right, handFlip('R', look.view));
  const button = doc.instrument.rightHand.buttons.find((b) => b.id === pulseButton);
  if (!board || !button) return null;
  const at = board.project(button);
  return { x: 2 * at.cx, y: 2 * at.cy, r: 0.7 * board.unit };
}

/** What draws while the scene records: counts display frames and ends with `stop`. */
interface Drawing {
  readonly displayFrames: () => number;
  /** Video frames composed for grid steps that the display passed over. */
  readonly framesFilled: () => number;
  readonly pulses: number[];
  readonly button: SceneResult['button'];
  stop(): void;
}

/** The flat stand-in: its own frame loop, paced as the stage paces video frames. */
function drawFlat(engine: PlaybackEngine, presses: readonly Press[]): Drawing {
  let displayFrames = 0;
  let filled = 0;
  let backlog: VideoBacklog = noVideoBacklog;
  let before: PositionReading | undefined;
  let earlier: PositionReading | undefined;
  let running = true;
  const frame = (now: number) => {
    if (!running) return;
    requestAnimationFrame(frame);
    displayFrames++;
    const reading = { at: now, position: engine.position };
    const readings = { reading, before, earlier };
    [before, earlier] = [reading, before];
    const target = activeVideoFrame();
    if (!target) return;
    const { frames: due, backlog: owed } = videoFramesDue(readings, target.start, backlog, target.room());
    backlog = owed;
    filled += Math.max(0, due.length - 1);
    for (const { at, position } of due) {
      const sounding = presses.some((p) => position >= p.start && position < p.end);
      const { ctx, width, height, scale, canvas } = target;
      ctx.setTransform(scale, 0, 0, scale, 0, 0);
      ctx.fillStyle = sounding ? '#f0f0f0' : '#101010';
      ctx.fillRect(0, 0, width, height);
      ctx.fillStyle = '#c04020';
      ctx.fillRect(((position * 200) % width) - 20, height * 0.8, 40, height * 0.2);
      pushVideoFrame(canvas, at);
    }
  };
  requestAnimationFrame(frame);
  return {
    displayFrames: () => displayFrames,
    framesFilled: () => filled,
    pulses: presses.map((p) => p.start),
    button: null,
    stop: () => (running = false),
  };
}

/** The real stage in a window-sized element. */
function drawStage(engine: PlaybackEngine, doc: Piece, format: RecordFormat, pulsed: boolean): Drawing {
  const plan = buildPlan(doc);
  engine.load(plan.presses, plan.curve, plan.duration, plan.beats);
  // From just before the densest passage to the end, over and over: the passage and what
  // follows keep the composer busy for 13 minutes, and a longer recording must stay as busy.
  if (!pulsed) engine.setLoop({ start: densestWindow(plan.presses.map((p) => p.start)) - 1, end: plan.duration });
  const host = document.createElement('div');
  host.style.cssText = 'position: fixed; left: 0; top: 0; width: 1280px; height: 720px;';
  document.body.append(host);
  let displayFrames = 0;
  // Video frames handed over with one display frame beyond its own are for steps it passed over.
  let handed = 0;
  let filled = 0;
  const video: VideoFrames = {
    activeVideoFrame,
    pushVideoFrame: (canvas, at) => {
      handed++;
      pushVideoFrame(canvas, at);
    },
  };
  render(
    <Stage
      {...look}
      doc={doc}
      plan={plan}
      transport={engine}
      recordStaff
      caption={caption}
      zoom={undefined}
      chosen={undefined}
      selecting={false}
      video={video}
      onZoomArea={() => {}}
      onFrame={() => {
        displayFrames++;
        filled += Math.max(0, handed - 1);
        handed = 0;
      }}
    />,
    host,
  );
  return {
    displayFrames: () => displayFrames,
    framesFilled: () => filled,
    pulses: pulsed ? plan.presses.map((p) => p.start) : [],
    button: pulsed ? buttonInVideo(doc, format) : null,
    stop: () => {
      render(null, host);
      host.remove();
    },
  };
}

let engine: PlaybackEngine | undefined;
let lastVideo: Video<HostVideoFile> | undefined;

/** Records `seconds` of the scene; the video stays in the page for `saveLastVideo`. */
export async function recordScene(options: SceneOptions): Promise<SceneResult> {
  const scene = options.scene ?? 'flat';
  engine ??= new PlaybackEngine();
  await engine.ready;
  await engine.wake();
  await findVideoSupport();
  if (!canRecordVideo()) throw new Error('no video format is supported here');
  const playing = engine;
  // As the player readies it while recording is on and nothing plays.
  await readyRecordingTap(playing.outputTap);
  let flat: Press[] = [];
  if (scene === 'flat') {
    flat = pulses(options.seconds + 1, options.length ?? 0.15);
    playing.load(flat, [], options.seconds + 1);
  }
  const stage =
    scene === 'flat'
      ? undefined
      : drawStage(
          playing,
          scene === 'stage'
            ? pulsePiece(options.seconds + 1)
            : randomPiece(20260, { pressesPerHand: 10_000, chord: 3, instrument: 'button-accordion-b' }),
          options.format,
          scene === 'stage',
        );
  await playing.play();
  // The recording's time 0 is taken first thing as it starts.
  const started = performance.now();
  const recording = startRecording(options.format, playing.outputTap);
  const drawing = stage ?? drawFlat(playing, flat);
  const framesBefore = drawing.displayFrames();
  const filledBefore = drawing.framesFilled();
  // The engine's position read once a display frame, to place the sound against the pulses;
  // none are kept without pulses, so a long recording's memory is the program's alone.
  const readings: Array<{ time: number; position: number }> = [];
  let takingReadings = drawing.pulses.length > 0;
  const read = (): void => {
    if (!takingReadings) return;
    readings.push({ time: (performance.now() - started) / 1000, position: playing.position });
    requestAnimationFrame(read);
  };
  requestAnimationFrame(read);
  await new Promise((done) => setTimeout(done, options.seconds * 1000));
  takingReadings = false;
  playing.pause();
  if (stage === undefined) drawing.stop();
  const stopping = performance.now();
  // The stage composes on until the recorder has finished; what it does meanwhile is not recorded.
  const displayFrames = drawing.displayFrames() - framesBefore;
  const framesFilled = drawing.framesFilled() - filledBefore;
  const video = await recording.stop();
  const stopMs = performance.now() - stopping;
  if (stage !== undefined) drawing.stop();
  lastVideo = video;
  // Readings from the first pulse on, once the position surely runs.
  const settled = readings.filter((r) => r.position >= 0.5).sort((a, b) => a.time - a.position - (b.time - b.position));
  const reading = settled[Math.floor(settled.length / 2)] ?? { time: 0, position: 0 };
  return {
    container: chosenVideoFormat()?.container,
    type: video.type,
    size: video.size,
    cut: video.cut,
    stats: { ...recording.stats },
    playedMs: stopping - started,
    stopMs,
    displayFrames,
    framesFilled,
    reading,
    pulses: drawing.pulses,
    button: drawing.button,
  };
}

/** Offers the last recorded video as the player does: the path, or none when cancelled. */
export async function saveLastVideo(): Promise<string | null> {
  if (!lastVideo) throw new Error('nothing was recorded');
  const outcome = await saveVideo(lastVideo);
  if ('failed' in outcome) throw new Error(outcome.failed);
  return 'saved' in outcome ? outcome.saved : null;
}

/** The host's id of the last recording's file. */
export async function lastRecordingId(): Promise<string> {
  if (!lastVideo) throw new Error('nothing was recorded');
  return lastVideo.file.id;
}
