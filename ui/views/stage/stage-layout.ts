// How a frame of the stage is shared out: the caption band at the top, the site line at the
// foot, the staff band above it, and the instrument with the lanes in what is left; and the
// arithmetic of the zoom area, which shows part of the instrument enlarged. Pure, so every
// figure is tested with numbers; drawing is elsewhere.
import type { HiddenHands } from '../../model/button-states';
import type { Piece } from '../../model/documents';
import type { ChordStyle, NoteNameStyle, OctaveStyle } from '../../model/names';
import type { PlaybackPlan } from '../../model/plan';
import type { Instrument } from '../../model/types';
import { instrumentGeometry, type View, type LabelMode } from '../instrument';
import { layoutNotation, type Notation, staffExtents } from '../staff';
import type { Rect } from '../theme';
import type { ZoomArea } from './zoom-area';

/** Margin around the free area, px. */
export const stageMargin = 16;
/** A free area narrower or lower than this shows no instrument. */
export const minArea = 40;
/** Room kept for each lane beside the instrument. */
export const lanesRoom = 110;
/** The lanes' room is taken only from a free area at least this wide. */
export const lanesInsetWidth = 600;
/** The staff band: its share of the height, its least and most height (times the piece's own need), its largest share. */
export const staffShare = 0.3;
export const staffLeast = 120;
export const staffMost = 210;
export const staffLargestShare = 0.45;
/** Staff spaces of the smallest grand staff: 4 + 8 + 4 + 3. */
export const leastStaffSpaces = 19;
/** How far ahead the lanes look, s. */
export const lanesWindow = 3;
/** How long before its press a button shows as upcoming, s. */
export const upcomingWindow = 1;
/** The narrowest zoom area, as a fraction of the instrument's width. */
export const minZoomWidth = 0.12;
/** The zoom area proposed when the picker opens with none chosen. */
export const defaultZoomArea: ZoomArea = { x: 0.5, y: 0.5, w: 0.4 };

/** The texts of the caption band; either may be empty. */
export interface Caption {
  readonly title: string;
  readonly site: string;
}

/** The display choices the shell passes to the stage. */
export interface Look {
  readonly labels: LabelMode;
  readonly octaves: OctaveStyle;
  readonly names: NoteNameStyle;
  readonly chords: ChordStyle;
  /** "file" keeps the piece's own choice. */
  readonly chordNotes: 'file' | 'full' | 'single';
  readonly view: View;
  readonly hidden: HiddenHands;
  readonly lanes: boolean;
  readonly duplicates: boolean;
  readonly staff: boolean;
  readonly caption: Caption | undefined;
  readonly zoom: ZoomArea | undefined;
}

/** What one frame is composed from. */
export interface FrameInput {
  readonly doc: Piece;
  readonly plan: PlaybackPlan;
  readonly notation: Notation;
  readonly look: Look;
  /** The larger caption sizes (a portrait video). */
  readonly compact: boolean;
  /** With the site line (video frames). */
  readonly link: boolean;
}

/** The piece's staff for a chord-notes choice ("file": the piece's own); cached by the layout. */
export function notationFor(doc: Piece, chordNotes: Look['chordNotes']): Notation {
  return layoutNotation(doc, chordNotes === 'file' ? undefined : chordNotes);
}

/** Room a grand staff needs, in staff spaces. */
export interface StaffRoom {
  readonly above: number;
  readonly gap: number;
  readonly below: number;
}

export interface StageLayout {
  /** Height of the site line band. */
  readonly bottom: number;
  /** Height of the staff band. */
  readonly staffH: number;
  /** The free area inside the margins. */
  readonly full: Rect;
  /** Where the instrument is fitted; none when the free area is too small. */
  readonly area: Rect | undefined;
  /** From the left case's left edge to the right case's right edge. */
  readonly inst: Rect | undefined;
}

/** What the layout depends on. */
export interface LayoutInput {
  readonly instrument: Instrument;
  readonly room: StaffRoom;
  readonly staff: boolean;
  readonly lanes: boolean;
  readonly view: View;
  readonly caption: Caption | undefined;
  /** The larger caption sizes (a portrait video). */
  readonly compact: boolean;
  /** With the site line. */
  readonly link: boolean;
}

export function captionSize(W: number, compact: boolean): number {
  return compact ? Math.max(16, Math.min(40, W / 32)) : Math.max(11, Math.min(27, W / 48));
}

export function captionHeight(W: number, compact: boolean, caption: Caption | undefined): number {
  if (!caption || (caption.title === '' && caption.site === '')) return 0;
  return captionSize(W, compact) * (caption.title !== '' && caption.site !== '' ? 2.6 : 1.7);
}

export function siteLineHeight(W: number, compact: boolean): number {
  return captionSize(W, compact) * 1.3;
}

export function stageLayoutOf(W: number, H: number, input: LayoutInput): StageLayout {
  const bottom = input.link ? siteLineHeight(W, input.compact) : 0;
  const { above, gap, below } = input.room;
  const d = (above + 8 + gap + below) / leastStaffSpaces;
  const staffH = input.staff
    ? Math.min(staffLargestShare * H, staffMost * d, Math.max(staffLeast, staffShare * H * d))
    : 0;
  const c = captionHeight(W, input.compact, input.caption);
  const full: Rect = {
    x: stageMargin,
    y: stageMargin + c,
    w: W - 2 * stageMargin,
    h: H - bottom - staffH - c - 2 * stageMargin,
  };
  // Not (w ≥ 40): a size that is not a number has no instrument either.
  if (!(full.w >= minArea && full.h >= minArea)) return { bottom, staffH, full, area: undefined, inst: undefined };
  const { rightHand, leftHand } = input.instrument;
  let area = full;
  if (input.lanes) {
    const g = instrumentGeometry(rightHand, leftHand, full, input.view);
    if (g && Math.min(g.trebleCase.x, g.bassCase.x) - full.x < lanesRoom && full.w >= lanesInsetWidth) {
      area = { x: full.x + lanesRoom, y: full.y, w: full.w - 2 * lanesRoom, h: full.h };
    }
  }
  const g = instrumentGeometry(rightHand, leftHand, area, input.view);
  if (!g) return { bottom, staffH, full, area: undefined, inst: undefined };
  const x = Math.min(g.trebleCase.x, g.bassCase.x);
  const right = Math.max(g.trebleCase.x + g.trebleCase.w, g.bassCase.x + g.bassCase.w);
  return { bottom, staffH, full, area, inst: { x, y: g.trebleCase.y, w: right - x, h: g.trebleCase.h } };
}

/** The layout of a frame of the given input; it does not read the plan. */
export function stageLayout(W: number, H: number, input: FrameInput): StageLayout {
  const { look } = input;
  return stageLayoutOf(W, H, {
    instrument: input.doc.instrument,
    room: staffExtents(input.notation),
    staff: look.staff,
    lanes: look.lanes,
    view: look.view,
    caption: look.caption,
    compact: input.compact,
    link: input.link,
  });
}

/** A frame without area (a hidden element) or at no position is not drawn. */
export function frameDrawable(W: number, H: number, position: number): boolean {
  return W > 0 && H > 0 && Number.isFinite(W) && Number.isFinite(H) && Number.isFinite(position);
}

const clamp = (v: number, lo: number, hi: number): number => Math.max(lo, Math.min(hi, v));

/** The part of `inst` that a zoom area shows in an area of the given aspect (width / height). */
export function zoomFrame(aspect: number, inst: Rect, z: ZoomArea): Rect {
  const w = Math.min(z.w * inst.w, inst.w, inst.h * aspect);
  const h = w / aspect;
  const cx = clamp(inst.x + z.x * inst.w, inst.x + w / 2, inst.x + inst.w - w / 2);
  const cy = clamp(inst.y + z.y * inst.h, inst.y + h / 2, inst.y + inst.h - h / 2);
  return { x: cx - w / 2, y: cy - h / 2, w, h };
}

/** Where to draw the instrument so that the zoom frame fills `area`. */
export function zoomTarget(area: Rect, inst: Rect, z: ZoomArea): Rect {
  const f = zoomFrame(area.w / area.h, inst, z);
  const s = area.w / f.w;
  const ax = area.x + area.w / 2;
  const ay = area.y + area.h / 2;
  const fx = f.x + f.w / 2;
  const fy = f.y + f.h / 2;
  return {
    x: ax + (area.x - ax) * s - (fx - ax) * s,
    y: ay + (area.y - ay) * s - (fy - ay) * s,
    w: area.w * s,
    h: area.h * s,
  };
}

/**
 * A zoom area that lies inside the instrument and is no narrower than the least width. An
 * area whose numbers are not finite (a damaged stored record) becomes the default one first,
 * so that no transform downstream turns into NaN.
 */
export function clampZoomArea(a: ZoomArea, inst: Rect, aspect: number): ZoomArea {
  const usable = Number.isFinite(a.x) && Number.isFinite(a.y) && Number.isFinite(a.w);
  const { x: ax, y: ay, w: aw } = usable ? a : defaultZoomArea;
  const w = clamp(aw, minZoomWidth, Math.min(1, (inst.h * aspect) / inst.w));
  const hw = w / 2;
  const hh = (w * inst.w) / aspect / inst.h / 2;
  return { w, x: clamp(ax, hw, 1 - hw), y: clamp(ay, hh, 1 - hh) };
}
