// A stand-in 2D context for unit tests of the staff's drawing routines: it keeps the
// text and rectangles drawn, each with the fill colour and opacity in force, so a test
// can ask which glyphs were drawn where and in which colour without a browser. Glyphs
// stamped from kept pictures are recorded as the text those pictures hold, at the point
// the picture was centred on (the nearest pixel).
import type { Context2D } from '../canvas';

export interface DrawnText {
  text: string;
  x: number;
  y: number;
  font: string;
  fill: string;
  alpha: number;
  align: string;
}

export interface DrawnRect {
  x: number;
  y: number;
  w: number;
  h: number;
  fill: string;
  alpha: number;
}

interface State {
  font: string;
  fillStyle: string;
  strokeStyle: string;
  lineWidth: number;
  globalAlpha: number;
  textAlign: string;
  textBaseline: string;
  lineJoin: string;
}

export class RecordingContext {
  font = '10px sans-serif';
  fillStyle = '#000000';
  strokeStyle = '#000000';
  lineWidth = 1;
  globalAlpha = 1;
  textAlign = 'start';
  textBaseline = 'alphabetic';
  lineJoin = 'miter';
  readonly texts: DrawnText[] = [];
  readonly rects: DrawnRect[] = [];
  /** Filled and stroked paths, by their fill or stroke colour. */
  readonly paths: { kind: 'fill' | 'stroke'; colour: string; alpha: number; points: number }[] = [];
  private points = 0;
  private readonly stack: State[] = [];

  fillText(text: string, x: number, y: number): void {
    this.texts.push({
      text,
      x,
      y,
      font: this.font,
      fill: this.fillStyle,
      alpha: this.globalAlpha,
      align: this.textAlign,
    });
  }
  fillRect(x: number, y: number, w: number, h: number): void {
    this.rects.push({ x, y, w, h, fill: this.fillStyle, alpha: this.globalAlpha });
  }
  beginPath(): void {
    this.points = 0;
  }
  moveTo(): void {
    this.points++;
  }
  lineTo(): void {
    this.points++;
  }
  quadraticCurveTo(): void {
    this.points++;
  }
  arc(): void {
    this.points++;
  }
  rect(): void {
    this.points += 4;
  }
  closePath(): void {}
  clip(): void {}
  fill(): void {
    this.paths.push({ kind: 'fill', colour: this.fillStyle, alpha: this.globalAlpha, points: this.points });
  }
  stroke(): void {
    this.paths.push({ kind: 'stroke', colour: this.strokeStyle, alpha: this.globalAlpha, points: this.points });
  }
  save(): void {
    const { font, fillStyle, strokeStyle, lineWidth, globalAlpha, textAlign, textBaseline, lineJoin } = this;
    this.stack.push({ font, fillStyle, strokeStyle, lineWidth, globalAlpha, textAlign, textBaseline, lineJoin });
  }
  restore(): void {
    const state = this.stack.pop();
    if (state !== undefined) Object.assign(this, state);
  }
  setTransform(): void {}
  drawImage(image: RecordingCanvas, x: number, y: number, w: number, h: number): void {
    for (const text of image.context.texts) {
      this.texts.push({ ...text, x: x + w / 2 + text.x, y: y + h / 2 + text.y, alpha: this.globalAlpha });
    }
  }
  getTransform(): DOMMatrix {
    return { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 } as DOMMatrix;
  }

  /** This recorder where the drawing routines want a real context. */
  asContext(): Context2D {
    return this as unknown as Context2D;
  }
}

/** A canvas whose context records; stands in for `OffscreenCanvas` where pictures are kept. */
export class RecordingCanvas {
  readonly context = new RecordingContext();
  constructor(
    public width: number,
    public height: number,
  ) {}
  getContext(): RecordingContext {
    return this.context;
  }
}
