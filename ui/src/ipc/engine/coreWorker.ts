/// <reference lib="webworker" />
// The in-page core's own thread: a Web Worker per tab, one of which (the owner) holds
// the C++ core compiled to WebAssembly (engine/zelmora_core.mjs, built by `make web`).
//
// Why a worker: the multi-shop service's client in the core makes synchronous
// requests, and SQLite's file on OPFS is read and written through synchronous access
// handles; a browser allows both only off the page's thread.
//
// One writer per site (tabs.ts): the worker holding the Web Lock "zelmora-owner" opens
// the shop; the others forward their page's calls to it and hand back its answers and
// its change notices. When the owner's tab closes its lock is released and the next
// waiting worker opens the shop from storage (never from a copy of its own).
//
// The owner's start (a failure is kept and answered to every call): read the site's
// setting engine/config.json (`remoteUrl`: the multi-shop service, empty or missing:
// local only), open the OPFS pool (opfsPool.ts), load the module, open the core:
//   - OPFS road: the shop is SQLite's file on OPFS, written page by page under SQLite's
//     journal as each operation commits; a shop still stored whole under the old key
//     (IndexedDB, or the older localStorage copy) is moved into it once, and the old
//     copy is freed only after the move committed;
//   - snapshot road (no OPFS in this browser): the shop lives in memory; after each
//     operation that wrote, the whole database is exported and stored before the
//     answer goes back, and when that store fails the core goes back to the last stored
//     copy, so the failed operation leaves nothing behind.
// Calls are answered one at a time, in arrival order, whichever tab sent them.
// The client key-value store: the page's localStorage, which a worker cannot reach. The
// owner's page hands its entries over when its worker becomes the owner; the core reads
// this copy and every change is sent back for the page to apply, in order.
import type { Answer } from '../wire';
import {
  ENGINE_CALL,
  type CallTimings,
  type StartTimings,
  type FromWorker,
  type ToWorker,
  type WorkerCall,
  type WorkerStart,
} from './protocol';
import { readSnapshot, handOldPlace, writeSnapshot, forgetSnapshot, refuseStores, storeFailure } from './snapshotStore';
import { openOpfsPool, SHOP_FILE, RESTORE_FILE, type OpfsPool } from './opfsPool';
import { CHANNEL, Forwarder, OWNER_LOCK, OwnerDesk, type ForwardedCall, type TabMessage } from './tabs';

interface CoreModule {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _free(ptr: number): void;
  _zelmora_open(snapshot: number, size: number, remoteUrl: number, onOpfs: number): number;
  _zelmora_close(): void;
  _zelmora_restore(name: number, bytes: number, size: number): number;
  _zelmora_dispatch(name: number, body: number): number;
  _zelmora_wrote(): number;
  _zelmora_snapshot(): number;
  _zelmora_snapshot_size(): number;
  _zelmora_release_snapshot(): void;
  _zelmora_open_timings(): number;
  UTF8ToString(ptr: number): string;
}

type CoreFactory = (module: { zelmoraKv: KeyValues; zelmoraOpfs?: OpfsPool }) => Promise<CoreModule>;

interface KeyValues {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  key(index: number): string | null;
  readonly length: number;
}

// The open core and where its shop is kept (pool: null on the snapshot road).
interface Core {
  module: CoreModule;
  pool: OpfsPool | null;
  remoteUrl: string;
}

const scope = self as unknown as DedicatedWorkerGlobalScope;
const post = (message: FromWorker) => scope.postMessage(message);

const SIN_CONFIGURACION = 'La configuración del sitio (engine/config.json) no se puede leer';
const SIN_INICIAR = 'El programa no se ha iniciado';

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

function base64Bytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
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

// Opens the core on `snapshot` (or none); "" or the reason it cannot.
function openCore(core: Core, snapshot: string | null): string {
  const { module } = core;
  const onOpfs = core.pool ? 1 : 0;
  return withBytes(module, core.remoteUrl, (urlPtr) =>
    snapshot === null
      ? module.UTF8ToString(module._zelmora_open(0, 0, urlPtr, onOpfs))
      : withAsciiBytes(module, snapshot, (ptr, size) => module.UTF8ToString(module._zelmora_open(ptr, size, urlPtr, onOpfs))),
  );
}

// Where the start's time went (ms), for bench/inpage.mjs.
const startTimings: StartTimings = { load: 0, read: 0, open: 0, openPhases: null };

let startMessage: WorkerStart | null = null;
let kvWaiting: ((kv: Record<string, string>) => void) | null = null;

// The page's current localStorage entries (asked for: they may have changed since
// this tab started, through another tab's owner).
function pageEntries(): Promise<Record<string, string>> {
  return new Promise((resolve) => {
    kvWaiting = resolve;
    post({ type: 'need-kv' });
  });
}

async function start(message: WorkerStart): Promise<Core> {
  const t0 = performance.now();
  const kv = keyValues(await pageEntries());
  handOldPlace({ getItem: (k) => kv.getItem(k), removeItem: (k) => kv.removeItem(k) });
  progress(CARGANDO_PROGRAMA);
  const remoteUrl = await remoteUrlSetting(message.engineUrl);
  const pool = message.wholeCopy ? null : await openOpfsPool();
  const { default: create } = (await import(/* @vite-ignore */ message.engineUrl)) as { default: CoreFactory };
  const module = await create(pool ? { zelmoraKv: kv, zelmoraOpfs: pool } : { zelmoraKv: kv });
  const core: Core = { module, pool, remoteUrl };
  const t1 = performance.now();
  progress(LEYENDO_DATOS);
  // On OPFS the stored whole copy is read only when the shop file is still empty: it
  // is then the shop to move.
  const snapshot = pool && pool.size(SHOP_FILE) > 0 ? null : await readSnapshot();
  const stored = pool && snapshot === null ? pool.size(SHOP_FILE) : snapshot === null ? 0 : (snapshot.length * 3) / 4;
  progress(abriendoOptica(stored));
  const t2 = performance.now();
  startTimings.load = t1 - t0;
  startTimings.read = t2 - t1;
  const failure = openCore(core, snapshot);
  startTimings.open = performance.now() - t2;
  startTimings.openPhases = JSON.parse(module.UTF8ToString(module._zelmora_open_timings())) as StartTimings['openPhases'];
  if (failure) throw new Error(failure);
  // The move committed in the shop file: the old copy is no longer needed.
  if (pool && snapshot !== null) await forgetSnapshot().catch(() => undefined);
  // A new shop in memory is stored before the first call is answered.
  if (!pool && module._zelmora_wrote() === 1) {
    progress(GUARDANDO_OPTICA);
    await writeSnapshot(exportSnapshot(module));
  }
  return core;
}

// Where the last call's time went (ms), for bench/inpage.mjs.
const timings: CallTimings = { dispatch: 0, export: 0, store: 0 };

// Snapshot road: the core goes back to the last stored copy.
async function backToStored(core: Core): Promise<void> {
  core.module._zelmora_close();
  const failure = openCore(core, await readSnapshot());
  if (failure) throw new Error(failure);
}

async function dispatch(core: Core, { name, args, ctx }: ForwardedCall): Promise<{ answer: Answer; wrote: boolean }> {
  const { module } = core;
  const t0 = performance.now();
  timings.export = timings.store = 0;
  timings.road = core.pool ? 'opfs' : 'snapshot';
  const text = withBytes(module, name, (namePtr) =>
    withBytes(module, JSON.stringify({ args, ctx }), (bodyPtr) => module.UTF8ToString(module._zelmora_dispatch(namePtr, bodyPtr))),
  );
  const answer = JSON.parse(text) as Answer;
  const t1 = performance.now();
  timings.dispatch = t1 - t0;
  if (module._zelmora_wrote() !== 1) return { answer, wrote: false };
  // On OPFS an operation that wrote stored its pages as it committed.
  if (core.pool) return { answer, wrote: true };
  try {
    const snapshot = exportSnapshot(module);
    const t2 = performance.now();
    timings.export = t2 - t1;
    await writeSnapshot(snapshot);
    timings.store = performance.now() - t2;
  } catch (error) {
    await backToStored(core);
    return { answer: { error: { kind: 'ServiceError', message: storeFailure(error) }, offline: answer.offline }, wrote: false };
  }
  return { answer, wrote: true };
}

async function backup(core: Core): Promise<Answer> {
  const nombre = `optica-copia-${new Date().toISOString().slice(0, 10)}.db`;
  if (core.pool) return { data: { nombre, blob: core.pool.readAll(SHOP_FILE) } };
  const bytes = base64Bytes(exportSnapshot(core.module));
  return { data: { nombre, blob: new Blob([bytes], { type: 'application/octet-stream' }) } };
}

async function restore(core: Core, arg: unknown): Promise<Answer> {
  const { nombre, blob } = arg as { nombre: string; blob: Blob };
  const { module, pool } = core;
  const refused = (message: string): Answer => ({ error: { kind: 'ServiceError', message } });
  let problem: string;
  if (pool) {
    try {
      await pool.writeAll(RESTORE_FILE, blob);
    } catch (error) {
      pool.handles[pool.slot(RESTORE_FILE)].truncate(0);
      return refused(storeFailure(error));
    }
    problem = withBytes(module, nombre, (namePtr) => module.UTF8ToString(module._zelmora_restore(namePtr, 0, 0)));
    pool.handles[pool.slot(RESTORE_FILE)].truncate(0);
    pool.handles[pool.slot(RESTORE_FILE)].flush();
    return problem ? refused(problem) : { data: null };
  }
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const ptr = module._malloc(bytes.length + 1);
  try {
    module.HEAPU8.set(bytes, ptr);
    problem = withBytes(module, nombre, (namePtr) => module.UTF8ToString(module._zelmora_restore(namePtr, ptr, bytes.length)));
  } finally {
    module._free(ptr);
  }
  if (problem) {
    // A refused copy left the engine as it was, unless reopening failed.
    return refused(problem);
  }
  try {
    await writeSnapshot(exportSnapshot(module));
  } catch (error) {
    await backToStored(core);
    return refused(storeFailure(error));
  }
  return { data: null };
}

// ---- one writer per site --------------------------------------------------------

const tab = crypto.randomUUID();
const channel = new BroadcastChannel(CHANNEL);
const toTabs = (message: TabMessage) => channel.postMessage(message);
const forwarder = new Forwarder(tab, toTabs);
let desk: OwnerDesk | null = null;
let ready: Promise<Core> | null = null;
// One call at a time: a call waits for the previous one to be stored.
let queue: Promise<unknown> = Promise.resolve();

// Runs one call (of tab `from`) in the owner's queue.
function enqueue(call: ForwardedCall, started: () => void, from: string): Promise<Answer> {
  const run = queue.then(async (): Promise<Answer> => {
    try {
      if (!ready) throw new Error(SIN_INICIAR);
      const core = await ready;
      started();
      const { answer, wrote, restored } = await runCall(core, call);
      if (wrote) {
        desk?.changed(from, restored);
        if (from !== tab) post({ type: 'changed', restored });
      }
      return answer;
    } catch (error) {
      return { error: { kind: 'ServiceError', message: error instanceof Error ? error.message : String(error) } };
    }
  });
  queue = run;
  return run;
}

async function runCall(core: Core, call: ForwardedCall): Promise<{ answer: Answer; wrote: boolean; restored: boolean }> {
  if (call.name === `${ENGINE_CALL}backup`) return { answer: await backup(core), wrote: false, restored: false };
  if (call.name === `${ENGINE_CALL}restore`) {
    const answer = await restore(core, call.args[0]);
    return { answer, wrote: !answer.error, restored: !answer.error };
  }
  if (call.name === `${ENGINE_CALL}memory`) return { answer: { data: core.module.HEAPU8.length }, wrote: false, restored: false };
  if (call.name === `${ENGINE_CALL}refuseStorage`) {
    const on = call.args[0] === true;
    if (core.pool) core.pool.refuse = on;
    refuseStores(on);
    return { answer: { data: null }, wrote: false, restored: false };
  }
  const { answer, wrote } = await dispatch(core, call);
  return { answer, wrote, restored: false };
}

function becomeOwner(): void {
  if (!startMessage) return;
  desk = new OwnerDesk(tab, toTabs, enqueue);
  ready = start(startMessage);
  // This tab's own calls that waited for an owner run first, in their order.
  for (const { call, resolve } of forwarder.takeOver()) void enqueue(call, () => undefined, tab).then(resolve);
  // Announced even when the start failed: the other tabs then get its reason.
  const announce = () => desk?.announce();
  ready.then(announce, announce);
}

function elect(): void {
  const locks = (navigator as Navigator & { locks?: LockManager }).locks;
  if (!locks) {
    // No Web Locks (a very old browser): this tab opens the shop itself.
    becomeOwner();
    return;
  }
  void locks.request(OWNER_LOCK, () => {
    becomeOwner();
    // Held while this worker lives: its tab closing releases it.
    return new Promise<never>(() => undefined);
  });
}

channel.onmessage = (event: MessageEvent<TabMessage>) => {
  const message = event.data;
  if (desk) {
    desk.handle(message);
    return;
  }
  forwarder.handle(message);
  if (message.t === 'changed' && message.from !== tab) post({ type: 'changed', restored: message.restored === true });
};

async function answerPage(message: WorkerCall): Promise<void> {
  const { id, name, args, ctx } = message;
  let answer: Answer;
  if (name === `${ENGINE_CALL}role`) answer = { data: desk ? 'owner' : 'follower' };
  else if (desk) answer = await enqueue({ name, args, ctx }, () => undefined, tab);
  else answer = await forwarder.send({ name, args, ctx });
  post({ type: 'answer', id, answer, timings: { ...timings, ...startTimings } });
}

scope.onmessage = (event: MessageEvent<ToWorker>) => {
  const message = event.data;
  if (message.type === 'start') {
    if (startMessage) return;
    startMessage = message;
    forwarder.hello();
    elect();
    return;
  }
  if (message.type === 'kv-entries') {
    kvWaiting?.(message.kv);
    kvWaiting = null;
    return;
  }
  void answerPage(message);
};
