// The messages between the page and the in-page core's worker (coreWorker.ts).
import type { Answer, CallContext } from '../transport';

// The first message: where the module is and the page's localStorage entries (the
// client key-value store, which the worker cannot reach itself).
export interface WorkerStart {
  type: 'start';
  engineUrl: string;
  kv: Record<string, string>;
}

export interface WorkerCall {
  type: 'call';
  id: number;
  name: string;
  args: unknown[];
  ctx: CallContext;
}

export type ToWorker = WorkerStart | WorkerCall;

// Where a call's time went in the worker (ms): the core's own work, the snapshot's
// export (database to Base64 text) and its store in IndexedDB; and the start's: loading
// the module, reading the stored snapshot, opening the core on it (and the open's own
// phases: Base64 decode, the bytes made the database, its quick check, migrations).
export interface CallTimings {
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

// `kv`: a change of the client store for the page to apply (value null: removed).
export type FromWorker =
  | { type: 'answer'; id: number; answer: Answer; timings: CallTimings & StartTimings }
  | { type: 'kv'; key: string; value: string | null };
