// The timed notice of the account pages. Adding a branch or deleting the active one
// changes the active branch, and the shell then rebuilds the page from scratch; the
// notice lives here, outside the page, so the rebuilt page still shows it for its time.
import { useSyncExternalStore } from 'react';

let text: string | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;
const listeners = new Set<() => void>();

function set(next: string | null): void {
  text = next;
  for (const l of [...listeners]) l();
}

function subscribe(l: () => void): () => void {
  listeners.add(l);
  return () => listeners.delete(l);
}

export function showAccountNotice(next: string, ms: number): void {
  if (timer) clearTimeout(timer);
  timer = setTimeout(() => {
    timer = null;
    set(null);
  }, ms);
  set(next);
}

export function useAccountNotice(): string | null {
  return useSyncExternalStore(subscribe, () => text);
}

// For tests: no notice, as on a freshly loaded page.
export function resetAccountNotice(): void {
  if (timer) clearTimeout(timer);
  timer = null;
  text = null;
}
