// A recording of the real stage in the program's own web view, for the recording benchmark:
// the engine plays a piece while the Stage view runs in a window-sized element, its frame
// loop composing the screen and, at the video pace, every video frame, as in the player.
// Either pulses on one button (short presses with gaps that repeat only every 1.6 s), whose
// lighting up can be found in the saved picture and compared with the sound, or the
// generated 20,000-press piece from just before its densest passage, to load the composer.
import { render } from 'preact';
import { PlaybackEngine } from '../../audio/engine';
import type { SceneResult } from './video-scene';
import type { HostVideoFile } from '../video-file';
import { startRecording, type Video } from '../video-recorder';
import { activeVideoFrame, pushVideoFrame } from '../video-frames';
import { saveVideo } from '../video-save';
import { canRecordVideo, chosenVideoFormat, findVideoSupport, type RecordFormat } from '../video-support';
import type { Piece } from '../../model/documents';
import { buildPlan } from '../../model/plan';
import { pieceOf, press, randomPiece } from '../../model/testing/pieces';
import { boardGeometry, handFlip, instrumentGeometry } from '../../views/geometry';
import { Stage } from '../../views/stage';
import { notationFor, stageLayout } from '../../views/stage-layout';
import { plainLook as look } from '../../views/testing/looks';
import { rightButton } from '../../views/testing/notation-fixture';
import { densestWindow } from '../../views/testing/stage-bench';

export interface StageSceneOptions {
  readonly seconds: number;
  readonly format: RecordFormat;
  readonly piece: 'pulses' | 'dense';
}

/** What a pulse scene reports (no pulses for the dense piece), and where the pulsed button lies. */
export interface StageSceneResult extends SceneResult {
  /** Where the pulsed button lies in the video picture, in its pixels. */
  readonly button: { readonly x: number; readonly y: number; readonly r: number } | null;
}

const PULSE_PPQ_PER_SECOND = 2 * 960;
const pulseButton = rightButton(69);

/** Pulses on one button from 0.5 s on, 0.15 s long, with gaps of 0.4, 0.7 and 0.5 s. */
function pulsePiece(seconds: number): Piece {
  const gaps = [0.4, 0.7, 0.5];
  const events = [];
  for (let i = 0, t = 0.5; t + 0.15 < seconds; t += gaps[i % gaps.length]!, i++) {
    events.push(press(pulseButton, Math.round(t * PULSE_PPQ_PER_SECOND), { dur: Math.round(0.15 * PULSE_PPQ_PER_SECOND) }));
  }
  return pieceOf({ events });
}

const caption = { title: 'A recorded piece', site: 'velmora.kestrune.com' };

/** Where the pulsed button's centre lies in a landscape video frame, in the video's pixels. */
function buttonInVideo(doc: Piece, format: RecordFormat): StageSceneResult['button'] {
  const [W, H] = format === 'landscape' ? [960, 540] : [540, 960];
  const input = { doc, plan: buildPlan(doc), notation: notationFor(doc, 'file'), look: { ...look, caption, zoom: undefined }, compact: format === 'portrait', link: true };
  const { area } = stageLayout(W, H, input);
  const g = area && instrumentGeometry(doc.instrument.rightHand, doc.instrument.leftHand, area, look.view);
  const board = g && boardGeometry(doc.instrument.rightHand, g.right, handFlip('R', look.view));
  const button = doc.instrument.rightHand.buttons.find((b) => b.id === pulseButton);
  if (!board || !button) return null;
  const at = board.project(button);
  return { x: 2 * at.cx, y: 2 * at.cy, r: 0.7 * board.unit };
}

let engine: PlaybackEngine | undefined;
let lastVideo: Video<HostVideoFile> | undefined;

/** Records `seconds` of the stage; the video stays in the page for `saveLastStageVideo`. */
export async function recordStage(options: StageSceneOptions): Promise<StageSceneResult> {
  engine ??= new PlaybackEngine();
  await engine.ready;
  await engine.wake();
  await findVideoSupport();
  if (!canRecordVideo()) throw new Error('no video format is supported here');
  const doc = options.piece === 'pulses' ? pulsePiece(options.seconds + 1) : randomPiece(20260, { pressesPerHand: 10_000, chord: 3, instrument: 'button-accordion-b' });
  const plan = buildPlan(doc);
  const playing = engine;
  playing.load(plan.presses, plan.curve, plan.duration, plan.beats);
  if (options.piece === 'dense') playing.seek(densestWindow(plan.presses.map((p) => p.start)) - 1);

  const host = document.createElement('div');
  host.style.cssText = 'position: fixed; left: 0; top: 0; width: 1280px; height: 720px;';
  document.body.append(host);
  let displayFrames = 0;
  render(
    <Stage
      {...look}
      doc={doc}
      plan={plan}
      transport={playing}
      recordStaff
      caption={caption}
      zoom={undefined}
      chosen={undefined}
      selecting={false}
      video={{ activeVideoFrame, pushVideoFrame }}
      onZoomArea={() => {}}
      onFrame={() => displayFrames++}
    />,
    host,
  );

  await playing.play();
  const started = performance.now();
  const recording = startRecording(options.format, playing.outputTap);
  const framesBefore = displayFrames;
  let reading = { time: 0, position: 0 };
  setTimeout(() => (reading = { time: (performance.now() - started) / 1000, position: playing.position }), 1000);
  await new Promise((done) => setTimeout(done, options.seconds * 1000));
  playing.pause();
  const stopping = performance.now();
  const video = await recording.stop();
  const stopMs = performance.now() - stopping;
  render(null, host);
  host.remove();
  lastVideo = video;
  return {
    container: chosenVideoFormat()?.container,
    type: video.type,
    size: video.size,
    cut: video.cut,
    stats: { ...recording.stats },
    playedMs: stopping - started,
    stopMs,
    displayFrames: displayFrames - framesBefore,
    reading,
    pulses: options.piece === 'pulses' ? plan.presses.map((p) => p.start) : [],
    button: options.piece === 'pulses' ? buttonInVideo(doc, options.format) : null,
  };
}

/** Saves the last recorded video as the player does: the path, or none when cancelled. */
export async function saveLastStageVideo(): Promise<string | null> {
  if (!lastVideo) throw new Error('nothing was recorded');
  return (await saveVideo(lastVideo)) ?? null;
}
