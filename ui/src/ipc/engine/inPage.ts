// The in-page program: the C++ core compiled to WebAssembly (engine/zelmora_core.mjs in
// the page's own assets, built by `make web`), answering the same operations with the
// same envelopes as a host. It runs on the page's thread: each call is answered to
// completion by the module (a sale is a few milliseconds), so a worker would add a
// copy of every request and answer without making anything shorter.
//
// Start (once per page load; a failure is kept and answered to every later call):
// load the module, read the stored snapshot (snapshotStore.ts), open the core on it
// (or on a new database, which is stored at once). After each operation that wrote,
// the whole database is exported and stored; when that store fails the operation
// fails with the store's reason, and its effect, kept in memory, is stored with the
// next write that succeeds.
import type { Answer, CallContext, Transport } from '../transport';
import { readSnapshot, writeSnapshot } from './snapshotStore';

interface CoreModule {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _free(ptr: number): void;
  _zelmora_open(snapshot: number, size: number): number;
  _zelmora_dispatch(name: number, body: number): number;
  _zelmora_wrote(): number;
  _zelmora_snapshot(): number;
  _zelmora_snapshot_size(): number;
  _zelmora_release_snapshot(): void;
  UTF8ToString(ptr: number): string;
}

type CoreFactory = () => Promise<CoreModule>;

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

function exportSnapshot(core: CoreModule): string {
  const ptr = core._zelmora_snapshot();
  const text = decoder.decode(core.HEAPU8.subarray(ptr, ptr + core._zelmora_snapshot_size()));
  core._zelmora_release_snapshot();
  if (text.startsWith('!') || text === '') throw new Error(text.slice(1) || 'No se pudo exportar la base de datos');
  return text;
}

class Engine {
  constructor(private readonly core: CoreModule) {}

  async call(name: string, args: unknown[], ctx: CallContext): Promise<Answer> {
    const core = this.core;
    const text = withBytes(core, name, (namePtr) =>
      withBytes(core, JSON.stringify({ args, ctx }), (bodyPtr) => core.UTF8ToString(core._zelmora_dispatch(namePtr, bodyPtr))),
    );
    const answer = JSON.parse(text) as Answer;
    if (core._zelmora_wrote() !== 1) return answer;
    try {
      await writeSnapshot(exportSnapshot(core));
    } catch (error) {
      return { error: { kind: 'ServiceError', message: error instanceof Error ? error.message : String(error) }, offline: answer.offline };
    }
    return answer;
  }
}

export function engineUrl(): string {
  return `${import.meta.env.BASE_URL}engine/zelmora_core.mjs`;
}

async function start(): Promise<Engine> {
  const { default: create } = (await import(/* @vite-ignore */ engineUrl())) as { default: CoreFactory };
  const core = await create();
  const snapshot = await readSnapshot();
  const failure =
    snapshot === null
      ? core.UTF8ToString(core._zelmora_open(0, 0))
      : withBytes(core, snapshot, (ptr, size) => core.UTF8ToString(core._zelmora_open(ptr, size)));
  if (failure) throw new Error(failure);
  // A new shop is stored before the first call is answered: nothing is kept only in memory.
  if (core._zelmora_wrote() === 1) await writeSnapshot(exportSnapshot(core));
  return new Engine(core);
}

let engine: Promise<Engine> | null = null;

export const inPageTransport: Transport = async (name, args, ctx) => {
  engine ??= start();
  let ready: Engine;
  try {
    ready = await engine;
  } catch (error) {
    return { error: { kind: 'ServiceError', message: error instanceof Error ? error.message : String(error) } };
  }
  return ready.call(name, args, ctx);
};

// The page's own calls, for the browser tests that prepare a shop the way they would
// through a host's /ipc/ (the page holds no secret the console could not reach anyway).
(globalThis as { zelmoraInPage?: unknown }).zelmoraInPage = { call: inPageTransport };
