// The module's SQLite VFS over a pool of synchronous access handles (wasm/opfs_vfs.h),
// in node: each handle here is a real file of a temporary folder with the methods of a
// browser's FileSystemSyncAccessHandle (read/write at an offset, truncate, getSize,
// flush). The browser's own OPFS: ui/e2e/inpage-tabs.test.mjs.
// A shop written through the pool is a plain SQLite file that survives a new module
// instance; a refused write leaves nothing applied and the retry records once; a
// whole copy is moved in once; a restore checks the copy as `zelmora db restore` does
// and leaves the shop untouched when refusing it.
// Needs the built site (make web); ZELMORA_WEB_SITE names another one.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  closeSync, copyFileSync, existsSync, fstatSync, fsyncSync, ftruncateSync, mkdtempSync, openSync, readFileSync,
  readSync, rmSync, statSync, writeSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const site = process.env.ZELMORA_WEB_SITE ?? path.join(repo, 'build-web', 'site');
const moduleFile = path.join(site, 'engine', 'zelmora_core.mjs');
if (!existsSync(moduleFile)) throw new Error(`No está el módulo ${moduleFile}: ejecuta make web`);
globalThis.require = createRequire(moduleFile);
process.setMaxListeners(50);
globalThis.__dirname = path.dirname(moduleFile);
const { default: createZelmoraCore } = await import(pathToFileURL(moduleFile).href);
const wasmBinary = readFileSync(path.join(site, 'engine', 'zelmora_core.wasm'));

const NAMES = ['/optica.db', '/optica.db-journal', '/restaurar.db', '/restaurar.db-journal'];
const SIN_ESPACIO = /^No queda espacio para guardar la óptica en este navegador: no se registró nada/;
const folders = [];
after(() => folders.forEach((f) => rmSync(f, { recursive: true, force: true })));

function newFolder() {
  const dir = mkdtempSync(path.join(tmpdir(), 'zelmora-opfs-'));
  folders.push(dir);
  return dir;
}

// A FileSystemSyncAccessHandle over a file; `writes` counts the bytes written.
function handle(file, stats) {
  const fd = openSync(file, existsSync(file) ? 'r+' : 'w+');
  return {
    read: (buf, { at }) => readSync(fd, buf, 0, buf.length, at),
    write: (buf, { at }) => {
      stats.written += buf.length;
      return writeSync(fd, buf, 0, buf.length, at);
    },
    truncate: (n) => ftruncateSync(fd, n),
    getSize: () => fstatSync(fd).size,
    flush: () => fsyncSync(fd),
    close: () => closeSync(fd),
  };
}

function pool(dir) {
  const stats = { written: 0 };
  const handles = NAMES.map((n) => handle(path.join(dir, n.slice(1)), stats));
  return { slot: (n) => NAMES.indexOf(n), handles, refuse: false, lastError: '', stats, close: () => handles.forEach((h) => h.close()) };
}

const encoder = new TextEncoder();
function withText(core, text, use) {
  const bytes = encoder.encode(text);
  const ptr = core._malloc(bytes.length + 1);
  core.HEAPU8.set(bytes, ptr);
  core.HEAPU8[ptr + bytes.length] = 0;
  try {
    return use(ptr, bytes.length);
  } finally {
    core._free(ptr);
  }
}

// A module instance on the pool of `dir` (snapshot: a whole copy to move in).
async function open(dir, snapshot = null) {
  const p = pool(dir);
  const core = await createZelmoraCore({ wasmBinary, zelmoraOpfs: p });
  const failure = withText(core, '', (url) =>
    snapshot === null
      ? core.UTF8ToString(core._zelmora_open(0, 0, url, 1))
      : withText(core, snapshot, (s, n) => core.UTF8ToString(core._zelmora_open(s, n, url, 1))),
  );
  const call = (name, args = []) => {
    const text = withText(core, name, (n) => withText(core, JSON.stringify({ args, ctx: {} }), (b) => core.UTF8ToString(core._zelmora_dispatch(n, b))));
    return JSON.parse(text);
  };
  const ok = (name, args) => {
    const a = call(name, args);
    assert.equal(a.error, undefined, `${name}: ${JSON.stringify(a.error)}`);
    return a.data;
  };
  const restore = (name) => withText(core, name, (n) => core.UTF8ToString(core._zelmora_restore(n, 0, 0)));
  return { core, pool: p, failure, call, ok, restore, close: () => { core._zelmora_close(); p.close(); } };
}

function sqlite(file, sql) {
  const script = 'import sqlite3,sys,json\nc=sqlite3.connect(sys.argv[1])\nr=c.execute(sys.argv[2]).fetchall()\nc.commit()\nprint(json.dumps(r))';
  return JSON.parse(execFileSync('python3', ['-c', script, file, sql]).toString());
}

async function newShop() {
  const dir = newFolder();
  const e = await open(dir);
  assert.equal(e.failure, '');
  e.ok('completeSetup', [{ opticaNombre: 'Óptica Sol', sucursalNombre: 'Centro', withDemo: true }]);
  e.ok('store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  return { dir, e };
}

test('a shop on the pool is a plain SQLite file, written page by page, and outlives the module', async () => {
  const { dir, e } = await newShop();
  for (let i = 0; i < 400; i++) e.ok('createCliente', [`Paciente ${i}`, `Apellido${i}`, `9${String(i).padStart(8, '0')}`]);
  const size = statSync(path.join(dir, 'optica.db')).size;
  const before = e.pool.stats.written;
  const cliente = e.ok('createCliente', ['Rosa', 'Tello', '987654321']);
  const written = e.pool.stats.written - before;
  // A small write stores its pages and their journal, never the whole file.
  assert.ok(written < size / 4, `${written} bytes written of a ${size}-byte file`);
  assert.equal(statSync(path.join(dir, 'optica.db-journal')).size, 0, 'no journal left after the commit');
  e.close();
  assert.deepEqual(sqlite(path.join(dir, 'optica.db'), 'PRAGMA integrity_check'), [['ok']]);
  const again = await open(dir);
  assert.equal(again.failure, '');
  assert.equal(again.ok('searchClientes', ['Tello', 1])[0].id, cliente.id ?? cliente);
  again.close();
});

test('a refused write leaves nothing applied; the retry records once', async () => {
  const { dir, e } = await newShop();
  const count = () => e.ok('searchClientes', ['Vargas', 10]).length;
  e.pool.refuse = true;
  const refused = e.call('createCliente', ['Luis', 'Vargas']);
  assert.match(refused.error?.message ?? '', SIN_ESPACIO);
  assert.equal(refused.error.kind, 'ServiceError');
  e.pool.refuse = false;
  assert.equal(count(), 0);
  e.ok('createCliente', ['Luis', 'Vargas']);
  assert.equal(count(), 1);
  e.close();
  const again = await open(dir);
  assert.equal(again.ok('searchClientes', ['Vargas', 10]).length, 1);
  again.close();
});

test('a whole copy is moved into an empty pool once', async () => {
  // The whole-copy road's engine makes the copy (a module without a pool).
  const core = await createZelmoraCore({ wasmBinary });
  withText(core, '', (url) => core._zelmora_open(0, 0, url, 0));
  withText(core, 'completeSetup', (n) =>
    withText(core, JSON.stringify({ args: [{ opticaNombre: 'Óptica Antigua', sucursalNombre: 'Centro', withDemo: true }], ctx: {} }), (b) => core._zelmora_dispatch(n, b)));
  const p = core._zelmora_snapshot();
  const snapshot = Buffer.from(core.HEAPU8.subarray(p, p + core._zelmora_snapshot_size())).toString('latin1');
  const dir = newFolder();
  const e = await open(dir, snapshot);
  assert.equal(e.failure, '');
  assert.equal(e.ok('getOpticaNombre'), 'Óptica Antigua');
  e.close();
  const again = await open(dir);
  assert.equal(again.ok('getOpticaNombre'), 'Óptica Antigua');
  again.close();
});

test('a restore checks the copy as zelmora db restore does; a refused one changes nothing', async () => {
  const { dir, e } = await newShop();
  const other = await newShop();
  other.e.ok('createCliente', ['Copia', 'Restaurada']);
  other.e.close();
  const put = (bytes) => {
    const h = e.pool.handles[2];
    h.truncate(0);
    h.write(bytes, { at: 0 });
  };
  put(Buffer.from('esto no es una copia'.repeat(100)));
  assert.match(e.restore('notas.db'), /notas\.db/);
  assert.equal(e.ok('searchClientes', ['Restaurada', 1]).length, 0);
  // An SQLite file that is not a shop.
  const plain = path.join(newFolder(), 'plain.db');
  sqlite(plain, 'CREATE TABLE t (x)');
  put(readFileSync(plain));
  assert.match(e.restore('plain.db'), /El archivo plain\.db no es una copia de Zelmora/);
  // A shop with an altered migration.
  const altered = path.join(newFolder(), 'altered.db');
  copyFileSync(path.join(other.dir, 'optica.db'), altered);
  sqlite(altered, "UPDATE _schema_migrations SET checksum = 'x' WHERE version = 2");
  put(readFileSync(altered));
  assert.notEqual(e.restore('altered.db'), '');
  assert.equal(e.ok('searchClientes', ['Restaurada', 1]).length, 0, 'the shop is untouched');

  put(readFileSync(path.join(other.dir, 'optica.db')));
  assert.equal(e.restore('buena.db'), '');
  assert.equal(e.ok('searchClientes', ['Restaurada', 1]).length, 1);
  e.close();
  const again = await open(dir);
  assert.equal(again.ok('searchClientes', ['Restaurada', 1]).length, 1);
  again.close();
});

