/**
 * The enlarged part of the drawn instrument: the centre (`x`, `y`) and the width `w`, all as
 * fractions of the instrument's rectangle; its height follows from the aspect of the area it
 * is shown in.
 */
export interface ZoomArea {
  readonly x: number;
  readonly y: number;
  readonly w: number;
}
