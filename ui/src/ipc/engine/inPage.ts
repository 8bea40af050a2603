// The in-page program: the C++ core compiled to WebAssembly (engine/zelmora_core.mjs in
// the page's own assets, built by `make web`), answering the same operations with the
// same envelopes as a host. The core runs in a Web Worker (coreWorker.ts says why);
// this side only posts each call and hands back its answer, so the page stays
// responsive while the core works, a big shop's snapshot included.
//
// The worker keeps the client key-value store in the page's localStorage through this
// side: it gets the entries when it becomes the site's owner and sends back every
// change, applied here in order. Another tab's change to the shop arrives as
// DATA_CHANGED_EVENT on `window` (the data cache reads its lists again).
import type { Answer, Transport } from '../wire';
import { DATA_CHANGED_EVENT, START_PROGRESS_EVENT, WHOLE_COPY_KEY, type CallTimings, type FromWorker, type StartTimings, type ToWorker } from './protocol';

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
    if (message.type === 'need-kv') {
      worker.postMessage({ type: 'kv-entries', kv: storageEntries() } satisfies ToWorker);
      return;
    }
    if (message.type === 'changed') {
      window.dispatchEvent(new CustomEvent(DATA_CHANGED_EVENT, { detail: { restored: message.restored } }));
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
  const kv = storageEntries();
  const start: ToWorker = { type: 'start', engineUrl: engineUrl(), kv, wholeCopy: kv[WHOLE_COPY_KEY] === 'completo' };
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

async function engineCall(name: string, args: unknown[] = []): Promise<unknown> {
  const answer = await inPageTransport(`engine.${name}`, args, {});
  if (answer.error) throw new Error(answer.error.message ?? 'Error desconocido');
  return answer.data ?? null;
}

// The shop file, as `zelmora db backup` writes it.
export async function backupFile(): Promise<{ nombre: string; blob: Blob }> {
  return (await engineCall('backup')) as { nombre: string; blob: Blob };
}

// Replaces the shop with the copy `file` after checking it as `zelmora db restore`
// does; a refused copy (the reason in the error) leaves the shop untouched.
export async function restoreFile(file: File): Promise<void> {
  await engineCall('restore', [{ nombre: file.name, blob: file }]);
}

// The page's own calls, for the browser tests that prepare a shop the way they would
// through a host's /ipc/ (the page holds no secret the console could not reach anyway),
// and the test hooks: this tab's role, the owner's memory, stores refused as on a full
// disk.
(globalThis as { zelmoraInPage?: unknown }).zelmoraInPage = {
  call: inPageTransport,
  timings: () => lastTimings,
  role: () => engineCall('role'),
  memory: () => engineCall('memory'),
  refuseStorage: (on: boolean) => engineCall('refuseStorage', [on]),
  backup: async () => {
    const { nombre, blob } = await backupFile();
    return { nombre, bytes: Array.from(new Uint8Array(await blob.arrayBuffer())) };
  },
};
