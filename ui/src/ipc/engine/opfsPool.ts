/// <reference lib="webworker" />
// The shop's files on the Origin Private File System (folder "zelmora"), each opened
// once as a synchronous access handle by the owner's worker before the module starts:
// opening is asynchronous, while SQLite's reads and writes (the module's VFS,
// wasm/opfs_vfs.h) must be synchronous. The pool is handed to the module as
// `zelmoraOpfs`.
//   /optica.db, /optica.db-journal       the shop and SQLite's rollback journal;
//   /restaurar.db, /restaurar.db-journal a copy being restored, checked before use.
// A browser without OPFS or its synchronous handles gets null: the shop then lives in
// memory and is stored whole (snapshotStore.ts).
// An access handle is exclusive: while the previous owner's worker is still closing
// (its tab was just closed) opening fails for a moment, so it is tried again.

export const SHOP_FILE = '/optica.db';
export const RESTORE_FILE = '/restaurar.db';
const NAMES = [SHOP_FILE, `${SHOP_FILE}-journal`, RESTORE_FILE, `${RESTORE_FILE}-journal`];
const FOLDER = 'zelmora';

interface SyncHandle {
  read(buffer: Uint8Array, options?: { at: number }): number;
  write(buffer: Uint8Array, options?: { at: number }): number;
  truncate(size: number): void;
  getSize(): number;
  flush(): void;
  close(): void;
}

export interface OpfsPool {
  slot(name: string): number;
  handles: SyncHandle[];
  // Test hook: every write fails as on a full disk (QuotaExceededError).
  refuse: boolean;
  lastError: string;
  size(name: string): number;
  // The file's bytes as a Blob, read in slices (a big shop never sits whole in memory
  // twice).
  readAll(name: string): Blob;
  // Replaces the file's content with `blob`'s.
  writeAll(name: string, blob: Blob): Promise<void>;
  close(): void;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export function hasOpfs(): boolean {
  return (
    typeof navigator !== 'undefined' &&
    typeof navigator.storage?.getDirectory === 'function' &&
    typeof FileSystemFileHandle !== 'undefined' &&
    'createSyncAccessHandle' in FileSystemFileHandle.prototype
  );
}

async function openHandle(folder: FileSystemDirectoryHandle, name: string): Promise<SyncHandle> {
  const file = await folder.getFileHandle(name.slice(1), { create: true });
  let lastError: unknown = null;
  // About 10 s: a closing tab's worker lets go well within it.
  for (let attempt = 0; attempt < 100; attempt++) {
    try {
      return (await (file as unknown as { createSyncAccessHandle(): Promise<SyncHandle> }).createSyncAccessHandle()) as SyncHandle;
    } catch (error) {
      lastError = error;
      if ((error as { name?: string })?.name !== 'NoModificationAllowedError') break;
      await sleep(100);
    }
  }
  throw lastError;
}

const SLICE = 8 * 1024 * 1024;

// null: no OPFS here (the snapshot road).
export async function openOpfsPool(): Promise<OpfsPool | null> {
  if (!hasOpfs()) return null;
  let folder: FileSystemDirectoryHandle;
  try {
    folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(FOLDER, { create: true });
  } catch {
    return null;
  }
  const handles: SyncHandle[] = [];
  try {
    for (const name of NAMES) handles.push(await openHandle(folder, name));
  } catch (error) {
    for (const h of handles) h.close();
    throw new Error(`No se pudo abrir la óptica guardada en este navegador (${(error as { name?: string })?.name ?? String(error)})`);
  }
  const slot = (name: string) => NAMES.indexOf(name);
  const pool: OpfsPool = {
    slot,
    handles,
    refuse: false,
    lastError: '',
    size: (name) => handles[slot(name)].getSize(),
    readAll(name) {
      const h = handles[slot(name)];
      const size = h.getSize();
      const parts: Blob[] = [];
      for (let at = 0; at < size; at += SLICE) {
        const part = new Uint8Array(Math.min(SLICE, size - at));
        h.read(part, { at });
        parts.push(new Blob([part]));
      }
      return new Blob(parts, { type: 'application/octet-stream' });
    },
    async writeAll(name, blob) {
      const h = handles[slot(name)];
      h.truncate(0);
      let at = 0;
      for (; at < blob.size; at += SLICE) {
        const part = new Uint8Array(await blob.slice(at, at + SLICE).arrayBuffer());
        if (pool.refuse) throw new DOMException('refused by the test hook', 'QuotaExceededError');
        h.write(part, { at });
      }
      h.flush();
    },
    close() {
      for (const h of handles) h.close();
    },
  };
  return pool;
}
