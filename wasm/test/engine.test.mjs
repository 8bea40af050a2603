// The in-page module in node: the shared crypto cases, a new shop stored and reopened
// from its snapshot, damaged snapshots refused, a snapshot of the earlier in-page
// program upgraded and brought under the migration list, the multi-shop service's
// address checked at open (the service itself is reached only from a browser: the
// browser tests).
// Needs the built site (make web); ZELMORA_WEB_SITE names another one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const site = process.env.ZELMORA_WEB_SITE ?? path.join(repo, 'build-web', 'site');
const moduleFile = path.join(site, 'engine', 'zelmora_core.mjs');
if (!existsSync(moduleFile)) throw new Error(`No está el módulo ${moduleFile}: ejecuta make web`);
// The module is an ES module for the page; in node (em++ 3.1.6) it still reaches the
// file system through CommonJS names, which an ES module does not have.
globalThis.require = createRequire(moduleFile);
// Each module instance listens for uncaught errors; the tests open many.
process.setMaxListeners(50);
globalThis.__dirname = path.dirname(moduleFile);
const { default: createZelmoraCore } = await import(pathToFileURL(moduleFile).href);
// Given as bytes: node's fetch (which the module would use) does not read local files.
const wasmBinary = readFileSync(path.join(site, 'engine', 'zelmora_core.wasm'));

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

// A fresh module instance (its own engine and store) opened on `snapshot` (or none),
// with the multi-shop service at `remoteUrl` ('' : local only).
async function open(snapshot = null, remoteUrl = '') {
  const core = await createZelmoraCore({ wasmBinary });
  const failure = withText(core, remoteUrl, (url) =>
    snapshot === null
      ? core.UTF8ToString(core._zelmora_open(0, 0, url))
      : withText(core, snapshot, (p, n) => core.UTF8ToString(core._zelmora_open(p, n, url))),
  );
  const call = (name, args = [], ctx = {}) => {
    const text = withText(core, name, (n) =>
      withText(core, JSON.stringify({ args, ctx }), (b) => core.UTF8ToString(core._zelmora_dispatch(n, b))),
    );
    return { answer: JSON.parse(text), wrote: core._zelmora_wrote() === 1 };
  };
  const snapshotNow = () => {
    const p = core._zelmora_snapshot();
    const text = Buffer.from(core.HEAPU8.subarray(p, p + core._zelmora_snapshot_size())).toString('latin1');
    core._zelmora_release_snapshot();
    return text;
  };
  return { core, failure, call, snapshotNow, wroteAtOpen: core._zelmora_wrote() === 1 };
}

function sqliteRows(snapshot, sql) {
  const script = 'import base64,sqlite3,sys,tempfile,json\nf=tempfile.NamedTemporaryFile(suffix=".db")\nf.write(base64.b64decode(sys.stdin.read()));f.flush()\nprint(json.dumps(sqlite3.connect(f.name).execute(sys.argv[1]).fetchall()))';
  return JSON.parse(execFileSync('python3', ['-c', script, sql], { input: snapshot, maxBuffer: 1 << 28 }).toString());
}

test('the shared crypto cases give the native results', async () => {
  const { core } = await open();
  assert.ok(core);
  const doc = JSON.parse(readFileSync(path.join(repo, 'storage', 'testdata', 'crypto_cases.json'), 'utf8'));
  const results = JSON.parse(withText(core, JSON.stringify(doc.cases), (p) => core.UTF8ToString(core._zelmora_crypto_cases(p))));
  assert.equal(results.length, doc.cases.length + 1, JSON.stringify(results));
  doc.cases.forEach((c, i) => assert.equal(results[i], c.hex, JSON.stringify(c)));
  assert.match(results.at(-1), /^[0-9a-f]{32}$/, 'random bytes');
});

test('a new shop: migrated like the native one, stored at once, reopened from its snapshot', async () => {
  const first = await open();
  assert.equal(first.failure, '');
  assert.equal(first.wroteAtOpen, true, 'a new database is stored at once');
  const empty = first.snapshotNow();
  const versions = sqliteRows(empty, 'SELECT version, success FROM _schema_migrations ORDER BY version');
  assert.deepEqual(versions.map((r) => r[0]), Array.from({ length: versions.length }, (_, i) => i + 1));
  assert.ok(versions.length >= 20);

  const read = first.call('hasSetup');
  assert.equal(read.answer.data, false);
  assert.equal(read.wrote, false, 'a read writes nothing');
  const setup = first.call('completeSetup', [{ opticaNombre: 'Óptica Sol', sucursalNombre: 'Centro', withDemo: true }]);
  assert.equal(setup.answer.error, undefined, JSON.stringify(setup.answer));
  assert.equal(setup.wrote, true);
  const refused = first.call('createCliente', ['', 'Tello']);
  assert.ok(refused.answer.error, 'the same validation as the native core');

  const again = await open(first.snapshotNow());
  assert.equal(again.failure, '');
  assert.equal(again.wroteAtOpen, false);
  assert.equal(again.call('hasSetup').answer.data, true);
  assert.equal(again.call('getOpticaNombre').answer.data, 'Óptica Sol');
  assert.ok(again.call('searchHistorial', [{}]).answer.data, 'the demo sales came along');
});

test('a damaged snapshot makes the open fail, and every call answers that failure', async () => {
  const notBase64 = await open('esto no es base64!');
  assert.match(notBase64.failure, /no es Base64 válido/);
  assert.match(notBase64.call('hasSetup').answer.error.message, /no es Base64 válido/);
  const notDatabase = await open(Buffer.from('x'.repeat(5000)).toString('base64'));
  assert.match(notDatabase.failure, /no es una base de datos/);
});

test('a snapshot of the earlier in-page program opens, upgrades and joins the migration list', async () => {
  const legacy = execFileSync('python3', [path.join(here, 'legacy_snapshot.py')]).toString();
  const e = await open(legacy);
  assert.equal(e.failure, '');
  assert.equal(e.call('getOpticaNombre').answer.data, 'Óptica Antigua');
  const marcas = e.call('listMarcas', []).answer;
  assert.ok(JSON.stringify(marcas).includes('Vintage'), JSON.stringify(marcas));
  const items = e.call('searchItems', [{ q: 'M-OLD', sucursalId: 'suc-1' }]).answer.data;
  assert.equal(items[0].stock_actual, 3);
  assert.equal(items[0].category_id, 'cat-montura');
  const snap = e.snapshotNow();
  const versions = sqliteRows(snap, 'SELECT version FROM _schema_migrations WHERE success ORDER BY version').map((r) => r[0]);
  assert.deepEqual(versions.slice(0, 3), [1, 2, 3]);
  assert.ok(versions.length >= 20);
  assert.deepEqual(sqliteRows(snap, "SELECT count(*) FROM sqlite_master WHERE name = 'busqueda_clientes_fts'"), [[1]]);
  // Opened again: the list takes over, nothing is refused.
  const reopened = await open(snap);
  assert.equal(reopened.failure, '');
});

test('the multi-shop service address is checked at open, as the desktop program does', async () => {
  const cases = [
    ['https://servicio.example', ''],
    ['http://127.0.0.1:9', ''],
    ['http://localhost:9/', ''],
    ['http://servicio.example', /debe usar https:\/\//],
    ['ftp://servicio.example', /no es válida/],
    ['no es una dirección', /no es válida/],
  ];
  for (const [url, expected] of cases) {
    const e = await open(null, url);
    if (expected === '') assert.equal(e.failure, '', url);
    else assert.match(e.failure, expected, url);
  }
});

test('with a service address the start asks for the sign-in; unreachable, a call says so', async () => {
  const e = await open(null, 'http://127.0.0.1:9');
  const boot = e.call('boot.decide').answer.data;
  assert.deepEqual([boot.kind, boot.remote], ['login', true]);
  assert.equal(e.call('backend.state').answer.data.remote, true);
  const login = e.call('login', ['ana@sol.pe', 'clave']).answer;
  assert.equal(login.error.message, 'No se pudo conectar con el servicio en línea');
  assert.equal(e.call('backend.useLocal').answer.data.remote, false);
});
