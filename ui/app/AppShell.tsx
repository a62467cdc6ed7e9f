// The root view: the whole screen as one column — top bar, panels, messages, the stage
// area and the transport — drawn from the shell's state.
import { useEffect, useReducer, useState } from 'preact/hooks';

import { WebBanner, adsEnabled, setBannerShown, webAdsConfigured } from '../../plugins/plinket/placement';
import type { PlaybackEngine } from '../audio/engine';
import type { VideoFrames } from '../views/stage';
import { soundLicenceText } from '../audio/sound-licence';
import { localizedName } from '../model/names';
import { useLibraryAccess } from './account/library-access';
import { setFullScreen } from '../platform';
import { localText, translate, useLanguage } from './i18n';
import { lazyView } from './lazy-view';
import { RoundButton } from './RoundButton';
import { fetchDemo, loadReader, Shell, type ShellServices, type LicenceName, stageLookOf } from './shell';
import { activeVideoFrame, pushVideoFrame, saveVideo, canRecordVideo, findVideoSupport } from './recording';
import { largeScreen, useSettingsStore } from './settings';
import { cutText } from '../views/shown-text';
import { TopBar } from './TopBar';
import './AppShell.css';

let engineModule: typeof import('../audio/engine') | undefined;
let recorderModule: typeof import('./recording/video-recorder') | undefined;

/** The engine's module, fetched after the first frame: the shell mounts (and makes the engine) once it is in. */
function loadEngine(): Promise<unknown> {
  return import('../audio/engine').then((loaded) => (engineModule = loaded));
}

function loadRecorder(): Promise<unknown> {
  return import('./recording/video-recorder').then((loaded) => (recorderModule = loaded));
}

/** The shell's services in the page. */
function pageServices(): ShellServices<PlaybackEngine> {
  return {
    makeEngine: () => {
      if (engineModule === undefined) throw new Error('the engine is not loaded');
      return new engineModule.PlaybackEngine();
    },
    fetchDemo: (id) => fetchDemo(id),
    setFullScreen: (on) => void setFullScreen(on),
    now: () => performance.now(),
    devices: navigator.mediaDevices,
    keys: window,
    banner: { enabled: adsEnabled, show: setBannerShown },
    recorder: {
      // The recorder and its muxer load with the search for a format, once a piece or the settings are open.
      findSupport: () => Promise.all([findVideoSupport(), loadRecorder()]),
      canRecordVideo: () => recorderModule !== undefined && canRecordVideo(),
      prepare: async (engine) => recorderModule?.readyRecordingTap(engine.outputTap),
      start: (format, engine, { limit, fail }) => {
        if (recorderModule === undefined) throw new Error('the recorder is not loaded');
        const recording = recorderModule.startRecording(format, engine.outputTap);
        recording.onLimit = limit;
        recording.onFail = fail;
        return {
          stop: async () => {
            await recording.stop();
          },
          // The recording stopped once yields its video again.
          save: async () => saveVideo(await recording.stop()),
          // A file the host could not remove now goes when the page does.
          discard: () => void recording.discard().catch(() => undefined),
        };
      },
    },
  };
}

let fontLicence: Promise<string> | undefined;

/** The music font's licence, one of the program's own files, fetched once (again after a failure). */
function fontLicenceText(): Promise<string> {
  // The staff's module comes with the stage; asking for it here loads it no earlier than needed.
  fontLicence ??= import('../views/staff')
    .then(({ musicFontLicenceUrl }) => fetch(musicFontLicenceUrl))
    .then((answer) => (answer.ok ? answer.text() : Promise.reject(new Error(`${answer.status}`))))
    .catch((error: unknown) => {
      fontLicence = undefined;
      throw error;
    });
  return fontLicence;
}

/** Each licence text, and whether it is Markdown. */
const licenceTexts: Readonly<
  Record<LicenceName, { readonly text: () => string | Promise<string>; readonly markdown: boolean }>
> = {
  sound: { text: () => soundLicenceText, markdown: true },
  font: { text: fontLicenceText, markdown: false },
};

// What the first screen does not show loads on first use, or after the first frame at the latest.
const accountPanel = lazyView(() => import('./account').then((loaded) => loaded.AccountPanel));
const settingsPanel = lazyView(() =>
  Promise.all([import('./SettingsPanel'), accountPanel.load()]).then(([loaded]) => loaded.SettingsPanel),
);
const libraryDialog = lazyView(() => import('./account').then((loaded) => loaded.LibraryDialog));
const openDialog = lazyView(() => import('./OpenDialog').then((loaded) => loaded.OpenDialog));
const licenceOverlay = lazyView(() => import('./LicenceOverlay').then((loaded) => loaded.LicenceOverlay));
const statusPills = lazyView(() => import('./StatusPills').then((loaded) => loaded.StatusPills));
const stage = lazyView(() => import('../views/stage').then((loaded) => loaded.Stage));
const transport = lazyView(() => import('./Transport').then((loaded) => loaded.Transport));
const laterViews = [settingsPanel, libraryDialog, openDialog, licenceOverlay, statusPills, stage, transport];
const SettingsPanel = settingsPanel.View;
const AccountPanel = accountPanel.View;
const LibraryDialog = libraryDialog.View;
const OpenDialog = openDialog.View;
const LicenceOverlay = licenceOverlay.View;
const StatusPills = statusPills.View;
const Stage = stage.View;
const Transport = transport.View;

/** Where the stage finds the running recording's frames. */
const recorderFrames: VideoFrames = { activeVideoFrame, pushVideoFrame };

export function AppShell() {
  const language = useLanguage();
  const [settings, store] = useSettingsStore();
  // Checks the library at mount and when the page comes back after five minutes.
  const access = useLibraryAccess();
  const [shell] = useState(() => {
    const made = new Shell<PlaybackEngine>(store, pageServices());
    // The end-to-end tests read the engine's sound and position through the live shell.
    if (import.meta.env.VELMORA_TEST_BUILD) Object.assign(globalThis, { velmoraShell: made });
    return made;
  });
  const [, rendered] = useReducer((n: number) => n + 1, 0);
  // Until the shell mounts there is no engine: a piece opened before then shows from mount on.
  const [mounted, setMounted] = useState(false);
  useEffect(() => {
    const stop = shell.subscribe(() => rendered(undefined));
    let live = true;
    void loadEngine().then(() => {
      if (!live) return;
      shell.mount();
      setMounted(true);
    });
    return () => {
      live = false;
      stop();
      shell.unmount();
    };
  }, [shell]);
  // Effects run after the first frame: the piece reader and the views loaded on first use are
  // fetched then, so a piece or a panel opened later shows at once.
  useEffect(() => {
    loadReader().catch(() => undefined);
    for (const view of laterViews) view.load().catch(() => undefined);
  }, []);

  const state = shell.state;
  const { chosen, plan, versions, lastBar, shownPiece } = shell.view;
  const playing = shell.playing;
  const immersed = shell.immersed;
  const countdown = shell.countdown;
  const heading = chosen ? cutText(localText(chosen.manifest.meta?.title, language)) : translate('appTitle');
  const licence = state.licence === undefined ? undefined : licenceTexts[state.licence];
  const bannerWanted = shell.bannerWanted;
  const classes = ['app', immersed && 'immersed', bannerWanted && 'ad-space', webAdsConfigured && 'ad-web']
    .filter(Boolean)
    .join(' ');

  return (
    <div class={classes}>
      <TopBar
        heading={heading}
        subtitle={chosen ? cutText(localizedName(chosen.instrument.name, language)) : undefined}
        library={access.library}
        demos={settings.demos}
        settingsOpen={state.settingsOpen}
        onOpen={() => shell.showOpenDialog()}
        onLibrary={() => shell.showLibrary()}
        onDemo={(id) => void shell.openDemo(id)}
        onSettings={() => shell.toggleSettings()}
      />
      {state.settingsOpen && (
        <SettingsPanel
          shell={shell}
          settings={settings}
          language={language}
          versions={versions}
          versionIndex={state.versionIndex}
          pieceShown={chosen !== undefined}
          zoomChosen={shell.chosenZoom !== undefined}
          captionText={state.captionText}
          canRecord={shell.canRecord}
          largeScreen={largeScreen}
          account={
            <AccountPanel
              info={access.info}
              onChange={() => void access.check()}
              onSignOut={() => void access.signOut()}
            />
          }
        />
      )}
      {state.libraryOpen && (
        <LibraryDialog
          onClose={() => shell.closeLibrary()}
          onPiece={(bytes, title) => {
            shell.closeLibrary();
            void shell.openPiece(bytes, title);
          }}
          onLocked={() => {
            shell.closeLibrary();
            access.locked();
            void access.check();
          }}
        />
      )}
      {state.openDialogOpen && (
        <OpenDialog onClose={() => shell.closeOpenDialog()} onFile={(file) => void shell.openChosenFile(file)} />
      )}
      {licence !== undefined && (
        <LicenceOverlay text={licence.text()} markdown={licence.markdown} onClose={() => shell.closeLicence()} />
      )}
      {state.errorText !== undefined && <div class="message error">{state.errorText}</div>}
      {state.toast !== undefined && (
        <div
          key={state.toast.serial}
          class={state.toast.error ? 'toast error' : 'toast'}
          role="status"
          onClick={() => shell.dismissToast()}
        >
          {state.toast.text}
        </div>
      )}
      {state.warningCount > 0 && <div class="message">{translate('warnings', { count: state.warningCount })}</div>}
      <main class="stage-wrap">
        {chosen !== undefined && plan !== undefined
          ? mounted && (
              <>
                <StatusPills
                  plan={plan}
                  version={chosen}
                  position={state.shownPosition}
                  mode={state.shownMode}
                  loop={state.loop.loop}
                  language={language}
                />
                {state.selectingZoom && (
                  <div class="zoom-bar" role="group" aria-label={translate('zoomArea')}>
                    <span class="zoom-text">{translate('zoomDrag')}</span>
                    <button
                      type="button"
                      class="chip"
                      disabled={shell.chosenZoom === undefined}
                      onClick={() => shell.setZoomArea(undefined)}
                    >
                      {translate('zoomReset')}
                    </button>
                    <button type="button" class="chip" onClick={() => shell.endZoomChoice()}>
                      {translate('zoomDone')}
                    </button>
                  </div>
                )}
                {shownPiece !== undefined && (
                  <Stage
                    doc={shownPiece}
                    plan={plan}
                    transport={shell.engineOf()}
                    {...stageLookOf(settings, {
                      largeScreen,
                      immersed,
                      playing,
                      loopDialogOpen: state.loop.dialog !== undefined,
                      selectingZoom: state.selectingZoom,
                      chosenZoom: shell.chosenZoom,
                      captionText: state.captionText,
                    })}
                    video={recorderFrames}
                    onZoomArea={(area) => shell.setZoomArea(area)}
                    onFrame={(position, mode) => shell.frameUpdate(position, mode)}
                  />
                )}
              </>
            )
          : state.errorText === undefined && <div class="empty">{translate('empty')}</div>}
        {countdown !== undefined && <div class="countdown">{countdown}</div>}
        {shell.recordingShown && <div class="rec">● {translate('recording')}</div>}
        {immersed && (
          <RoundButton
            icon="pause"
            size={32}
            label="pause"
            extra="play immersed-pause"
            onClick={() => shell.togglePlay()}
          />
        )}
      </main>
      {mounted && chosen !== undefined && plan !== undefined && (
        <Transport
          shell={shell}
          plan={plan}
          lastBar={lastBar}
          position={state.shownPosition}
          playing={playing}
          loop={state.loop}
          rate={state.rate}
          metronome={settings.metronome}
          countIn={settings.countIn}
        />
      )}
      <WebBanner show={bannerWanted} />
    </div>
  );
}
