// Holds the effective key bindings for the whole page. The stored overrides are read
// once at start (main.tsx hands them in) and every change is written back at once;
// a store that cannot be written is not reported.
import { createContext, useCallback, useContext, useEffect, useEffectEvent, useMemo, useRef, useState, type ReactNode } from 'react';
import {
  effectiveBindings, formatBinding, currentPlatformIsApple, resolvePress,
  type Binding, type Bindings, type KeyPress, type Overrides, type ShortcutId,
} from './shortcuts';
import { KEYS, storeRemove, storeSet } from '../ipc/clientStore';

export interface ShortcutContextValue {
  bindings: Bindings;
  overrides: Overrides;
  format(id: ShortcutId): string;
  resolve(press: KeyPress): ShortcutId | null;
  setBinding(id: ShortcutId, binding: Binding | null): void;
  resetBinding(id: ShortcutId): void;
  resetAll(): void;
}

const ShortcutContext = createContext<ShortcutContextValue | null>(null);

function persist(overrides: Overrides): void {
  const write = Object.keys(overrides).length === 0
    ? storeRemove(KEYS.shortcuts)
    : storeSet(KEYS.shortcuts, JSON.stringify(overrides));
  write.catch(() => {});
}

export function ShortcutProvider({ initial = {}, children }: { initial?: Overrides; children: ReactNode }) {
  const [overrides, setOverrides] = useState<Overrides>(initial);
  const apple = useRef(currentPlatformIsApple()).current;

  const update = useCallback((next: (prev: Overrides) => Overrides) => {
    setOverrides((prev) => {
      const value = next(prev);
      persist(value);
      return value;
    });
  }, []);

  const value = useMemo<ShortcutContextValue>(() => {
    const bindings = effectiveBindings(overrides);
    return {
      bindings,
      overrides,
      format: (id) => formatBinding(bindings[id], apple),
      resolve: (press) => resolvePress(press, bindings),
      setBinding: (id, binding) => update((prev) => ({ ...prev, [id]: binding })),
      resetBinding: (id) =>
        update((prev) => {
          const copy = { ...prev };
          delete copy[id];
          return copy;
        }),
      resetAll: () => update(() => ({})),
    };
  }, [overrides, apple, update]);

  return <ShortcutContext.Provider value={value}>{children}</ShortcutContext.Provider>;
}

export function useShortcuts(): ShortcutContextValue {
  const ctx = useContext(ShortcutContext);
  if (!ctx) throw new Error('ShortcutProvider missing');
  return ctx;
}

// A screen's shortcut belongs to the screen behind an open dialog: acting on it would
// replace or leave what the person is filling in.
function dialogOpen(): boolean {
  return document.querySelector('[role="dialog"][aria-modal="true"], [role="alertdialog"][aria-modal="true"]') !== null;
}

// Runs `handler` whenever a key press anywhere in the window resolves to `id`, while
// the calling component is shown and no dialog is open; the key's default action is
// cancelled.
export function useShortcut(id: ShortcutId, handler: () => void): void {
  const { resolve } = useShortcuts();
  const run = useEffectEvent(handler);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (resolve(e) === id && !dialogOpen()) {
        e.preventDefault();
        run();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [id, resolve]);
}
