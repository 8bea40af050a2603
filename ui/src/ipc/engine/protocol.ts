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

// Fired on `window` by the page's side with the start's current step (detail: the text
// to show) while the in-page core opens the shop.
export const START_PROGRESS_EVENT = 'zelmora:start-progress';

// `kv`: a change of the client store for the page to apply (value null: removed).
// `progress`: the step the start is on, for the page's start screen (a big shop's
// start takes many seconds).
export type FromWorker =
  | { type: 'answer'; id: number; answer: Answer; timings: CallTimings & StartTimings }
  | { type: 'kv'; key: string; value: string | null }
  | { type: 'progress'; text: string };
