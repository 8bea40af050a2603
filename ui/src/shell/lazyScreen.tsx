// Screens as chunks of their own, fetched the first time they are shown: the start of the
// page then carries only the shell, so the window paints and becomes usable sooner and a
// screen never opened costs no memory.
//
// Guarantees: a screen whose chunk is already loaded renders at once (no empty frame);
//   otherwise it renders nothing until its chunk arrives (from memory, a few milliseconds).
//   Whether a mounted screen went through the lazy path is fixed when it mounts, so a later
//   render never swaps its component (which would drop its state).
// `preloadScreens` fetches every chunk (tests call it so screens render as they did).
import { Suspense, lazy, useState, type ComponentType } from 'react';

const loaders: Array<() => Promise<unknown>> = [];

export function lazyScreen(load: () => Promise<ComponentType>): ComponentType {
  let loaded: ComponentType | null = null;
  let pending: Promise<ComponentType> | null = null;
  const get = () =>
    (pending ??= load().then((c) => {
      loaded = c;
      return c;
    }));
  loaders.push(get);
  const Lazy = lazy(() => get().then((c) => ({ default: c })));
  return function Screen() {
    const [ready] = useState(() => loaded);
    if (ready) {
      const Loaded = ready;
      return <Loaded />;
    }
    return (
      <Suspense fallback={null}>
        <Lazy />
      </Suspense>
    );
  };
}

export function preloadScreens(): Promise<unknown> {
  return Promise.all(loaders.map((l) => l()));
}
