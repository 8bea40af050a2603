// Where the in-page program keeps its shop: the whole database as Base64 text under
// `optica_browser_db_v2`, in the browser's IndexedDB (sized for a real shop: the
// page's localStorage holds only a few MB, a small shop). A snapshot found only under
// the same key in localStorage (where the earlier in-page program kept it) is read
// from there; the first store moves it to IndexedDB and frees the old place. (The core
// runs in a Web Worker, which has no localStorage: the worker is handed the page's
// old place with `handOldPlace`.)
import { browserFailureText } from '../errors';

export const SNAPSHOT_KEY = 'optica_browser_db_v2';
const DB_NAME = 'zelmora';
const STORE = 'kv';

// The same texts as the module's (wasm/opfs_vfs.h): the browser's own (English) names
// of a failure never reach the person.
export const SIN_ESPACIO =
  'No queda espacio para guardar la óptica en este navegador: no se registró nada. Libere espacio en el disco (o borre datos de otros sitios en el navegador) y vuelva a intentarlo';
export const NO_SE_GUARDO =
  'El navegador no pudo guardar la óptica: no se registró nada. Vuelva a intentarlo; si sigue fallando, descargue una copia de seguridad en Cuenta › Datos';

export function storeFailure(error: unknown): string {
  const name = (error as { name?: string } | null)?.name ?? '';
  const text = error instanceof Error ? error.message : String(error);
  if (text === SIN_ESPACIO || text === NO_SE_GUARDO) return text;
  return name === 'QuotaExceededError' || /quota/i.test(text) ? SIN_ESPACIO : NO_SE_GUARDO;
}
const SIN_ALMACEN = 'El navegador no permite guardar datos en esta página';

let opened: Promise<IDBDatabase> | null = null;

function reason(error: unknown): string {
  const browser = browserFailureText(error);
  if (browser) return browser.charAt(0).toLowerCase() + browser.slice(1);
  if (error instanceof Error && error.message) return error.message;
  if (error && typeof error === 'object' && 'name' in error) return String((error as { name: unknown }).name);
  return String(error);
}

function openDb(): Promise<IDBDatabase> {
  opened ??= new Promise<IDBDatabase>((resolve, reject) => {
    if (typeof indexedDB === 'undefined') {
      reject(new Error(SIN_ALMACEN));
      return;
    }
    const request = indexedDB.open(DB_NAME, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => {
      const db = request.result;
      // Another tab deleting or upgrading the database: let it, and open anew next time.
      db.onversionchange = () => {
        db.close();
        opened = null;
      };
      resolve(db);
    };
    request.onerror = () => reject(new Error(`${SIN_ALMACEN}: ${reason(request.error)}`));
    request.onblocked = () => reject(new Error(`${SIN_ALMACEN}: otra pestaña lo tiene bloqueado`));
  });
  return opened;
}

export interface OldPlace {
  getItem(key: string): string | null;
  removeItem(key: string): void;
}

let handedOldPlace: OldPlace | null = null;

export function handOldPlace(place: OldPlace): void {
  handedOldPlace = place;
}

function oldPlace(): OldPlace | null {
  if (handedOldPlace) return handedOldPlace;
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

// The stored snapshot, or null when the shop was never stored. A value that is not
// text is handed on as text, so the core refuses it as damaged instead of starting
// an empty shop over it.
export async function readSnapshot(): Promise<string | null> {
  const db = await openDb();
  const value = await new Promise<unknown>((resolve, reject) => {
    const request = db.transaction(STORE, 'readonly').objectStore(STORE).get(SNAPSHOT_KEY);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(new Error(`${SIN_ALMACEN}: ${reason(request.error)}`));
  });
  if (value !== undefined) return typeof value === 'string' ? value : String(value);
  return oldPlace()?.getItem(SNAPSHOT_KEY) ?? null;
}

let queue: Promise<unknown> = Promise.resolve();

// Test hook: every store fails as on a full disk.
let refused = false;
export function refuseStores(on: boolean): void {
  refused = on;
}

// Frees both old places once the shop was moved to OPFS (the move committed).
export async function forgetSnapshot(): Promise<void> {
  const db = await openDb();
  await new Promise<void>((resolve, reject) => {
    const tx = db.transaction(STORE, 'readwrite');
    tx.objectStore(STORE).delete(SNAPSHOT_KEY);
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error ?? new Error('error'));
  });
  try {
    oldPlace()?.removeItem(SNAPSHOT_KEY);
  } catch {
    // Only space is wasted.
  }
}

// Stores are queued so a later snapshot never lands before an earlier one.
export function writeSnapshot(text: string): Promise<void> {
  const next = queue.then(async () => {
    try {
      if (refused) throw new DOMException('refused by the test hook', 'QuotaExceededError');
      const db = await openDb();
      await new Promise<void>((resolve, reject) => {
        // Strict: the store is on disk when it completes, so a sale counted as saved
        // survives a power cut too.
        const tx = db.transaction(STORE, 'readwrite', { durability: 'strict' });
        tx.objectStore(STORE).put(text, SNAPSHOT_KEY);
        tx.oncomplete = () => resolve();
        tx.onerror = () => reject(tx.error ?? new Error('error'));
        tx.onabort = () => reject(tx.error ?? new Error('abort'));
      });
    } catch (error) {
      throw new Error(storeFailure(error));
    }
    try {
      oldPlace()?.removeItem(SNAPSHOT_KEY);
    } catch {
      // The old copy only wastes space now; the new one is read first.
    }
  });
  queue = next.catch(() => undefined);
  return next;
}
