// The in-page program: the C++ core compiled to WebAssembly (engine/zelmora_core.mjs in
// the page's own assets, built by `make web`), answering the same operations with the
// same envelopes as a host. The core runs in a Web Worker (coreWorker.ts says why);
// this side only posts each call and hands back its answer, so the page stays
// responsive while the core works, a big shop's snapshot included.
//
// The worker keeps the client key-value store in the page's localStorage through this
// side: it gets the entries at start and sends back every change, applied here in order.
import type { Answer, Transport } from '../transport';
import { START_PROGRESS_EVENT, type CallTimings, type FromWorker, type StartTimings, type ToWorker } from './protocol';

export function engineUrl(): string {
  return new URL(`${import.meta.env.BASE_URL}engine/zelmora_core.mjs`, location.href).href;
}

function storageEntries(): Record<string, string> {
  const entries: Record<string, string> = {};
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key !== null) entries[key] = localStorage.getItem(key) ?? '';
    }
  } catch {
    // No storage in this browser: the worker starts with an empty store.
  }
  return entries;
}

function applyChange(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch (error) {
    // The worker's copy keeps the value for this visit; only its next start loses it.
    console.error(`No se pudo guardar ${key} en el almacén del navegador`, error);
  }
}

interface Connection {
  worker: Worker;
  waiting: Map<number, (answer: Answer) => void>;
  next: number;
}

let connection: Connection | null = null;
// Where the last answered call's time went in the worker (bench/inpage.mjs reads it).
let lastTimings: (CallTimings & StartTimings) | null = null;

function connect(): Connection {
  const worker = new Worker(new URL('./coreWorker.ts', import.meta.url), { type: 'module', name: 'zelmora-core' });
  const c: Connection = { worker, waiting: new Map(), next: 1 };
  worker.onmessage = (event: MessageEvent<FromWorker>) => {
    const message = event.data;
    if (message.type === 'kv') {
      applyChange(message.key, message.value);
      return;
    }
    if (message.type === 'progress') {
      window.dispatchEvent(new CustomEvent<string>(START_PROGRESS_EVENT, { detail: message.text }));
      return;
    }
    lastTimings = message.timings;
    const resolve = c.waiting.get(message.id);
    c.waiting.delete(message.id);
    resolve?.(message.answer);
  };
  worker.onerror = (event) => {
    // The worker itself failed to load or crashed: every waiting call gets the reason.
    const message = event.message || 'No se pudo iniciar el programa en esta página';
    for (const resolve of c.waiting.values()) resolve({ error: { kind: 'ServiceError', message } });
    c.waiting.clear();
  };
  const start: ToWorker = { type: 'start', engineUrl: engineUrl(), kv: storageEntries() };
  worker.postMessage(start);
  return c;
}

export const inPageTransport: Transport = (name, args, ctx) => {
  connection ??= connect();
  const c = connection;
  const id = c.next++;
  return new Promise<Answer>((resolve) => {
    c.waiting.set(id, resolve);
    const call: ToWorker = { type: 'call', id, name, args, ctx };
    c.worker.postMessage(call);
  });
};

// The page's own calls, for the browser tests that prepare a shop the way they would
// through a host's /ipc/ (the page holds no secret the console could not reach anyway).
(globalThis as { zelmoraInPage?: unknown }).zelmoraInPage = { call: inPageTransport, timings: () => lastTimings };
