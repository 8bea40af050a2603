// The messages between the page and the in-page core's worker (coreWorker.ts).
import type { Answer, CallContext } from '../wire';

// The first message: where the module is and the page's localStorage entries (the
// client key-value store, which the worker cannot reach itself).
// `wholeCopy`: the shop stays on the snapshot road even where OPFS exists (the
// site's localStorage "zelmora_almacen" = "completo": the tests of that road, and a way
// out should a browser's OPFS misbehave).
export interface WorkerStart {
  type: 'start';
  engineUrl: string;
  kv: Record<string, string>;
  wholeCopy: boolean;
}
export const WHOLE_COPY_KEY = 'zelmora_almacen';

export interface WorkerCall {
  type: 'call';
  id: number;
  name: string;
  args: unknown[];
  ctx: CallContext;
}

// The page's localStorage entries again, asked for (`need-kv`) when this tab's worker
// becomes the owner: another tab's owner may have changed them since the start.
export interface WorkerKv {
  type: 'kv-entries';
  kv: Record<string, string>;
}

export type ToWorker = WorkerStart | WorkerCall | WorkerKv;

// Calls the worker handles itself, never the core's dispatcher (they run in the
// owner's queue like any other call):
//   engine.backup        -> {nombre, blob}: the shop file, as `zelmora db backup` writes it;
//   engine.restore       [{nombre, blob}] -> null, or the reason the copy was refused;
//   engine.role          -> 'owner' | 'follower' (this tab's worker; not forwarded);
//   engine.memory        -> bytes of the owner's module memory (bench/inpage.mjs);
//   engine.refuseStorage [on] -> null: a test hook, every store then fails as on a full disk.
export const ENGINE_CALL = 'engine.';

// Where a call's time went in the worker (ms): the core's own work, the snapshot's
// export (database to Base64 text) and its store in IndexedDB; and the start's: loading
// the module, reading the stored snapshot, opening the core on it (and the open's own
// phases: Base64 decode, the bytes made the database, its quick check, migrations).
export interface CallTimings {
  // 'opfs': the shop on OPFS, page by page; 'snapshot': in memory, stored whole.
  road?: 'opfs' | 'snapshot';
  dispatch: number;
  export: number;
  store: number;
}
export interface StartTimings {
  load: number;
  read: number;
  open: number;
  openPhases: { decode: number; load: number; check: number; migrate: number } | null;
}

// Fired on `window` by the page's side with the start's current step (detail: the text
// to show) while the in-page core opens the shop.
export const START_PROGRESS_EVENT = 'zelmora:start-progress';

// `changed`: the shop changed through another tab (the lists are read again) or was
// replaced by a restored copy (`restored`: the page starts again).
// `need-kv`: this worker became the owner and needs the page's localStorage entries.
// `kv`: a change of the client store for the page to apply (value null: removed).
// `progress`: the step the start is on, for the page's start screen (a big shop's
// start takes many seconds).
export type FromWorker =
  | { type: 'answer'; id: number; answer: Answer; timings: CallTimings & StartTimings }
  | { type: 'kv'; key: string; value: string | null }
  | { type: 'progress'; text: string }
  | { type: 'changed'; restored: boolean }
  | { type: 'need-kv' };

// Fired on `window` by the page's side when another tab changed the shop (detail:
// {restored}).
export const DATA_CHANGED_EVENT = 'zelmora:data-changed';
