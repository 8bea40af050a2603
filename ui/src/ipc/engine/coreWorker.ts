/// <reference lib="webworker" />
// The in-page core's own thread: a Web Worker holding the C++ core compiled to
// WebAssembly (engine/zelmora_core.mjs, built by `make web`).
//
// Why a worker: the multi-shop service's client in the core makes synchronous
// requests (the same C++ client as the desktop program's), which a browser allows,
// with a time-out, only off the page's thread; and the snapshot of a big shop (export,
// Base64, IndexedDB) takes seconds that the page's thread must not spend.
//
// Start (the page's first message; a failure is kept and answered to every call): read
// the site's setting engine/config.json (`remoteUrl`: the multi-shop service, empty or
// missing: local only), load the module, read the stored snapshot, open the core on it
// (or on a new database, which is stored at once).
// Calls are answered one at a time, in arrival order. After each operation that wrote,
// the whole database is exported and stored before the answer goes back; when that
// store fails the operation fails with the store's reason, and its effect, kept in
// memory, is stored with the next write that succeeds.
// The client key-value store: the page's localStorage, which a worker cannot reach. The
// page hands its entries over at start; the core reads this copy and every change is
// sent back for the page to apply, in order.
import type { Answer } from '../transport';
import type { CallTimings, StartTimings, FromWorker, ToWorker, WorkerCall, WorkerStart } from './protocol';
import { readSnapshot, handOldPlace, writeSnapshot } from './snapshotStore';

interface CoreModule {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _free(ptr: number): void;
  _zelmora_open(snapshot: number, size: number, remoteUrl: number): number;
  _zelmora_dispatch(name: number, body: number): number;
  _zelmora_wrote(): number;
  _zelmora_snapshot(): number;
  _zelmora_snapshot_size(): number;
  _zelmora_release_snapshot(): void;
  _zelmora_open_timings(): number;
  UTF8ToString(ptr: number): string;
}

type CoreFactory = (module: { zelmoraKv: KeyValues }) => Promise<CoreModule>;

interface KeyValues {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  key(index: number): string | null;
  readonly length: number;
}

const scope = self as unknown as DedicatedWorkerGlobalScope;
const post = (message: FromWorker) => scope.postMessage(message);

const SIN_CONFIGURACION = 'La configuración del sitio (engine/config.json) no se puede leer';

// The steps of the start, as the start screen shows them.
const CARGANDO_PROGRAMA = 'Cargando el programa…';
const LEYENDO_DATOS = 'Leyendo los datos guardados en este navegador…';
const abriendoOptica = (bytes: number) =>
  bytes >= 10 * 1024 * 1024 ? `Abriendo la óptica (${Math.round(bytes / (1024 * 1024))} MB)…` : 'Abriendo la óptica…';
const GUARDANDO_OPTICA = 'Guardando la óptica en este navegador…';
const progress = (text: string) => post({ type: 'progress', text });

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function withBytes<T>(core: CoreModule, text: string, withPtr: (ptr: number, size: number) => T): T {
  const bytes = encoder.encode(text);
  const ptr = core._malloc(bytes.length + 1);
  core.HEAPU8.set(bytes, ptr);
  core.HEAPU8[ptr + bytes.length] = 0;
  try {
    return withPtr(ptr, bytes.length);
  } finally {
    core._free(ptr);
  }
}

// The same for a snapshot (hundreds of MB for a big shop): Base64 is ASCII, so its
// bytes are written straight into the module's memory, without a copy in between;
// text that is not ASCII (a damaged snapshot) takes the general way.
function withAsciiBytes<T>(core: CoreModule, text: string, withPtr: (ptr: number, size: number) => T): T {
  const ptr = core._malloc(text.length + 1);
  try {
    const { read, written } = encoder.encodeInto(text, core.HEAPU8.subarray(ptr, ptr + text.length));
    if (read !== text.length || written !== text.length) return withBytes(core, text, withPtr);
    core.HEAPU8[ptr + text.length] = 0;
    return withPtr(ptr, text.length);
  } finally {
    core._free(ptr);
  }
}

function exportSnapshot(core: CoreModule): string {
  const ptr = core._zelmora_snapshot();
  const text = decoder.decode(core.HEAPU8.subarray(ptr, ptr + core._zelmora_snapshot_size()));
  core._zelmora_release_snapshot();
  if (text.startsWith('!') || text === '') throw new Error(text.slice(1) || 'No se pudo exportar la base de datos');
  return text;
}

// The page's localStorage entries, kept here; each change goes back to the page.
function keyValues(entries: Record<string, string>): KeyValues {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => {
      map.set(k, String(v));
      post({ type: 'kv', key: k, value: String(v) });
    },
    removeItem: (k) => {
      map.delete(k);
      post({ type: 'kv', key: k, value: null });
    },
    key: (i) => Array.from(map.keys())[i] ?? null,
    get length() {
      return map.size;
    },
  };
}

async function remoteUrlSetting(engineUrl: string): Promise<string> {
  let response: Response;
  try {
    response = await fetch(new URL('config.json', engineUrl), { cache: 'no-cache' });
  } catch {
    return '';
  }
  // A site without the file is a local-only site.
  if (response.status === 404) return '';
  if (!response.ok) throw new Error(`${SIN_CONFIGURACION} (HTTP ${response.status})`);
  let setting: unknown;
  try {
    setting = await response.json();
  } catch {
    throw new Error(SIN_CONFIGURACION);
  }
  const url = (setting as { remoteUrl?: unknown } | null)?.remoteUrl ?? '';
  if (typeof url !== 'string') throw new Error(SIN_CONFIGURACION);
  return url.trim();
}

// Where the start's time went (ms), for bench/inpage.mjs.
const startTimings: StartTimings = { load: 0, read: 0, open: 0, openPhases: null };

async function start(message: WorkerStart): Promise<CoreModule> {
  const t0 = performance.now();
  const kv = keyValues(message.kv);
  handOldPlace({ getItem: (k) => kv.getItem(k), removeItem: (k) => kv.removeItem(k) });
  progress(CARGANDO_PROGRAMA);
  const remoteUrl = await remoteUrlSetting(message.engineUrl);
  const { default: create } = (await import(/* @vite-ignore */ message.engineUrl)) as { default: CoreFactory };
  const core = await create({ zelmoraKv: kv });
  const t1 = performance.now();
  progress(LEYENDO_DATOS);
  const snapshot = await readSnapshot();
  // The Base64 text is 4/3 of the database.
  progress(abriendoOptica(snapshot === null ? 0 : (snapshot.length * 3) / 4));
  const t2 = performance.now();
  startTimings.load = t1 - t0;
  startTimings.read = t2 - t1;
  const failure = withBytes(core, remoteUrl, (urlPtr) =>
    snapshot === null
      ? core.UTF8ToString(core._zelmora_open(0, 0, urlPtr))
      : withAsciiBytes(core, snapshot, (ptr, size) => core.UTF8ToString(core._zelmora_open(ptr, size, urlPtr))),
  );
  startTimings.open = performance.now() - t2;
  startTimings.openPhases = JSON.parse(core.UTF8ToString(core._zelmora_open_timings())) as StartTimings['openPhases'];
  if (failure) throw new Error(failure);
  // A new shop is stored before the first call is answered: nothing is kept only in memory.
  if (core._zelmora_wrote() === 1) {
    progress(GUARDANDO_OPTICA);
    await writeSnapshot(exportSnapshot(core));
  }
  return core;
}

// Where the last call's time went (ms), for bench/inpage.mjs.
const timings: CallTimings = { dispatch: 0, export: 0, store: 0 };

async function call(core: CoreModule, { name, args, ctx }: WorkerCall): Promise<Answer> {
  const t0 = performance.now();
  timings.export = timings.store = 0;
  const text = withBytes(core, name, (namePtr) =>
    withBytes(core, JSON.stringify({ args, ctx }), (bodyPtr) => core.UTF8ToString(core._zelmora_dispatch(namePtr, bodyPtr))),
  );
  const answer = JSON.parse(text) as Answer;
  const t1 = performance.now();
  timings.dispatch = t1 - t0;
  if (core._zelmora_wrote() !== 1) return answer;
  try {
    const snapshot = exportSnapshot(core);
    const t2 = performance.now();
    timings.export = t2 - t1;
    await writeSnapshot(snapshot);
    timings.store = performance.now() - t2;
  } catch (error) {
    return { error: { kind: 'ServiceError', message: error instanceof Error ? error.message : String(error) }, offline: answer.offline };
  }
  return answer;
}

let ready: Promise<CoreModule> | null = null;
// One call at a time: a call waits for the previous one's snapshot to be stored.
let queue: Promise<unknown> = Promise.resolve();

scope.onmessage = (event: MessageEvent<ToWorker>) => {
  const message = event.data;
  if (message.type === 'start') {
    ready ??= start(message);
    return;
  }
  queue = queue.then(async () => {
    let answer: Answer;
    try {
      if (!ready) throw new Error('El programa no se ha iniciado');
      const core = await ready;
      answer = await call(core, message);
    } catch (error) {
      answer = { error: { kind: 'ServiceError', message: error instanceof Error ? error.message : String(error) } };
    }
    post({ type: 'answer', id: message.id, answer, timings: { ...timings, ...startTimings } });
  });
};
