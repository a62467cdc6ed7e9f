// What the stage is told to show, made from the settings and the shell's state: the display
// choices, the staff (small screens show it only in full screen, or while the loop dialog
// waits for bars to be picked), the video caption and the enlarged area of full screen.
import type { Look, ZoomArea } from '../../views/stage';
import type { Settings } from '../settings';

/** The shell's facts that the stage's look depends on. */
export interface StageFacts {
  readonly largeScreen: boolean;
  readonly immersed: boolean;
  readonly playing: boolean;
  readonly loopDialogOpen: boolean;
  readonly selectingZoom: boolean;
  /** The zoom area chosen for what is shown. */
  readonly chosenZoom: ZoomArea | undefined;
  readonly captionText: string;
}

/** The stage's props other than the piece, the plan, the engine and the callbacks. */
export interface StageLook extends Look {
  readonly recordStaff: boolean;
  readonly chosen: ZoomArea | undefined;
  readonly selecting: boolean;
}

export function stageLookOf(settings: Settings, facts: StageFacts): StageLook {
  const { labels, octaves, names, chords, chordNotes, view, hidden, lanes, duplicates } = settings;
  const staff = (settings.staff && (facts.largeScreen || facts.immersed)) || (facts.loopDialogOpen && !facts.playing);
  const caption =
    settings.record && settings.caption
      ? { title: facts.captionText.trim(), site: settings.siteName.trim() }
      : undefined;
  return {
    labels,
    octaves,
    names,
    chords,
    chordNotes,
    view,
    hidden,
    lanes,
    duplicates,
    staff,
    recordStaff: settings.staff,
    caption,
    zoom: facts.immersed && !facts.selectingZoom ? facts.chosenZoom : undefined,
    chosen: facts.chosenZoom,
    selecting: facts.selectingZoom,
  };
}
