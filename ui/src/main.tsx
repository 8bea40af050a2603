// Start of the page: take the access token, read the stored theme and shortcut
// overrides (the theme again, so a store read by the inline script before a token
// was known still wins), apply the theme, then draw.
import { createRoot } from 'react-dom/client';
import '@fontsource/ibm-plex-sans/latin-400.css';
import '@fontsource/ibm-plex-sans/latin-500.css';
import '@fontsource/ibm-plex-sans/latin-600.css';
import './styles/themes.css';
import './styles/base.css';
import './styles/common.css';
import './styles/shell.css';
import './styles/start.css';
import { captureAccessToken } from './ipc/transport';
import { KEYS, storeGet, storeGetQuiet } from './ipc/clientStore';
import { followAnswerFlags } from './ipc/offline';
import { followElevationRefresh } from './ipc/actor';
import { applyTheme, startTheme } from './shell/theme';
import { parseOverrides } from './shell/shortcuts';
import { AppRoot } from './shell/AppRoot';
import { START_PROGRESS_EVENT } from './ipc/engine/protocol';

// While the start screen of index.html is up, it names the step a long start is on (the
// in-page core opening a big shop); the page's first draw replaces it.
function showStartSteps(): () => void {
  const follow = (event: Event) => {
    const text = document.querySelector('#root > .boot-screen .boot-text');
    if (text) text.textContent = (event as CustomEvent<string>).detail;
  };
  window.addEventListener(START_PROGRESS_EVENT, follow);
  return () => window.removeEventListener(START_PROGRESS_EVENT, follow);
}

// The built page loads its style sheets without blocking the first paint (vite.config.ts);
// the page itself is drawn only once they apply, so it never shows unstyled.
function stylesApplied(): Promise<unknown> {
  const pending = Array.from(document.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"][media="print"]'));
  return Promise.all(
    pending.map(
      (link) =>
        new Promise<void>((done) => {
          const apply = () => {
            link.media = 'all';
            done();
          };
          link.addEventListener('load', apply, { once: true });
          link.addEventListener('error', apply, { once: true });
        }),
    ),
  );
}

async function start(): Promise<void> {
  const stopSteps = showStartSteps();
  captureAccessToken();
  followAnswerFlags();
  followElevationRefresh();
  const [theme, storedShortcuts] = await Promise.all([
    startTheme(() => storeGet(KEYS.theme)),
    storeGetQuiet(KEYS.shortcuts),
    stylesApplied(),
  ]);
  stopSteps();
  applyTheme(theme);
  const root = document.getElementById('root');
  if (!root) return;
  createRoot(root).render(<AppRoot theme={theme} shortcuts={parseOverrides(storedShortcuts)} />);
}

start();
