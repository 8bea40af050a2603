// The program with nothing installed: the page and its in-page core from a plain
// static file server (ZELMORA_E2E_SITE, built by make web), no core process. Here on
// the whole-copy road (the browsers without OPFS; forced by the site's localStorage
// "zelmora_almacen" = "completo"; the OPFS road: inpage-tabs.test.mjs). The shop
// survives closing the browser; a damaged snapshot stops the start with its reason and
// stays as it was; a snapshot of the earlier in-page program, found in its old place,
// opens upgraded and moves to IndexedDB. Against a host (no ZELMORA_E2E_SITE): a host
// that refuses the page's token is shown as such, never replaced by an empty in-page shop.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { session, completeSetup, startServe, launchBrowser, tempDir } from './harness.mjs';
import { staticSiteDir, inPageCall, readStoredSnapshot, writeStoredSnapshot } from './static-site.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const inPage = !!staticSiteDir();

let s;
// Every page of the profile keeps the shop on the whole-copy road.
const wholeCopy = (page) => page.addInitScript(() => localStorage.setItem('zelmora_almacen', 'completo'));
before(async () => {
  if (inPage) {
    s = await session();
    await wholeCopy(s.page);
  }
});
after(async () => {
  await s?.close();
});

const ventas = () => s.page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
// The shop's first screen (the sales, or who is at the counter when nobody was chosen).
const anyScreen = () => s.page.locator('h1, [role="dialog"]').first().waitFor();

test('the shop lives in the browser: every sale is there after closing it', { skip: !inPage && 'needs ZELMORA_E2E_SITE' }, async () => {
  const { page } = s;
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page);
  await ventas();
  await page.waitForFunction(() => document.querySelectorAll('.sale-row').length === 4);
  await inPageCall(page, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  const cliente = await inPageCall(page, 'createCliente', ['Rosa', 'Tello', '987654321']);
  const stored = await readStoredSnapshot(page);
  assert.match(stored, /^[A-Za-z0-9+/]+=*$/, 'the snapshot is Base64');
  assert.equal(await page.evaluate(() => localStorage.getItem('optica_browser_db_v2')), null);

  await s.restart();
  await wholeCopy(s.page);
  // The start screen names the steps of the start while the shop opens.
  await s.page.addInitScript(() => {
    const seen = (window.__startSteps = []);
    new MutationObserver(() => {
      const text = document.querySelector('.boot-screen .boot-text')?.textContent;
      if (text && seen.at(-1) !== text) seen.push(text);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await s.page.goto(s.url);
  await anyScreen();
  const steps = await s.page.evaluate(() => window.__startSteps);
  for (const step of ['Leyendo los datos guardados en este navegador…', 'Abriendo la óptica…']) assert.ok(steps.includes(step), JSON.stringify(steps));
  const [found] = await inPageCall(s.page, 'searchClientes', ['Tello', 1]);
  assert.equal(found.id, cliente.id);
  const sales = JSON.stringify(await inPageCall(s.page, 'searchHistorial', [{}]));
  for (const name of ['Quispe', 'Paredes']) assert.ok(sales.includes(name), name);
});

test('a store the browser refuses returns the shop to the stored copy; the retry records once', { skip: !inPage && 'needs ZELMORA_E2E_SITE' }, async () => {
  const { page } = s;
  const count = async () => (await inPageCall(page, 'searchClientes', ['Sinespacio', 10])).length;
  await page.evaluate(() => globalThis.zelmoraInPage.refuseStorage(true));
  const refused = await page.evaluate(() => globalThis.zelmoraInPage.call('createCliente', ['Lía', 'Sinespacio'], {}));
  await page.evaluate(() => globalThis.zelmoraInPage.refuseStorage(false));
  assert.match(refused.error?.message ?? '', /^No queda espacio para guardar la óptica en este navegador: no se registró nada/);
  assert.equal((await page.evaluate(() => globalThis.zelmoraInPage.timings())).road, 'snapshot');
  assert.equal(await count(), 0, 'the refused patient is not kept in memory either');
  await inPageCall(page, 'createCliente', ['Lía', 'Sinespacio']);
  assert.equal(await count(), 1);
  await page.reload();
  await anyScreen();
  assert.equal(await count(), 1, 'stored once');
});

test('a damaged snapshot stops the start with its reason and is left in place', { skip: !inPage && 'needs ZELMORA_E2E_SITE' }, async () => {
  const { page } = s;
  const good = await readStoredSnapshot(page);
  await writeStoredSnapshot(page, 'esto no es una copia');
  await page.goto(s.url);
  await page.getByText(/no es Base64 válido/).first().waitFor();
  // No service runs in this mode: the screen does not send the user looking for one.
  assert.equal(await page.getByText(/servicio de Zelmora/).count(), 0);
  assert.equal(await readStoredSnapshot(page), 'esto no es una copia');
  await page.reload();
  await page.getByText(/no es Base64 válido/).first().waitFor();
  assert.equal(await readStoredSnapshot(page), 'esto no es una copia');
  await writeStoredSnapshot(page, good);
});

test('a snapshot of the earlier in-page program, in its old place, opens upgraded', { skip: !inPage && 'needs ZELMORA_E2E_SITE' }, async () => {
  const { page } = s;
  const legacy = execFileSync('python3', [path.join(here, '..', '..', 'wasm', 'test', 'legacy_snapshot.py')]).toString();
  await page.goto(s.url);
  await anyScreen();
  await page.evaluate(
    (text) =>
      new Promise((resolve, reject) => {
        localStorage.setItem('optica_browser_db_v2', text);
        const req = indexedDB.deleteDatabase('zelmora');
        req.onsuccess = () => resolve();
        req.onerror = () => reject(req.error);
      }),
    legacy,
  );
  // A reload, not a new browser: localStorage reaches the disk only a while later.
  await page.reload();
  const fresh = page;
  await fresh.getByRole('heading', { level: 1 }).first().waitFor();
  assert.equal(await inPageCall(fresh, 'getOpticaNombre'), 'Óptica Antigua');
  const [item] = await inPageCall(fresh, 'searchItems', [{ q: 'M-OLD', sucursalId: 'suc-1' }]);
  assert.equal(item.stock_actual, 3);
  assert.ok(JSON.stringify(await inPageCall(fresh, 'listMarcas', [])).includes('Vintage'));
  // The first write stores it in IndexedDB and frees the old place.
  await inPageCall(fresh, 'createCliente', ['Ana', 'Ríos']);
  assert.match(await readStoredSnapshot(fresh), /^U1FMaXRl/, 'an SQLite file, as Base64');
  assert.equal(await fresh.evaluate(() => localStorage.getItem('optica_browser_db_v2')), null);
});

test('nothing was requested from outside the site', { skip: !inPage && 'needs ZELMORA_E2E_SITE' }, () => {
  assert.deepEqual(s.foreign, []);
});

test('a host that refuses the token is shown, and no in-page shop is opened', { skip: inPage && 'runs against zelmora serve' }, async () => {
  const dataDir = tempDir('zelmora-e2e-data-');
  const profileDir = tempDir('zelmora-e2e-profile-');
  const server = await startServe(dataDir);
  const browser = await launchBrowser(profileDir, server.origin);
  const requested = [];
  browser.page.on('request', (r) => requested.push(new URL(r.url()).pathname));
  try {
    await browser.page.goto(`${server.origin}/?token=equivocado`);
    await browser.page.getByText('Acceso no autorizado').first().waitFor();
    assert.equal(requested.filter((p) => p.startsWith('/engine/')).length, 0, 'the in-page core was not loaded');
    assert.equal(await browser.page.evaluate(() => 'zelmoraInPage' in globalThis), false);
  } finally {
    await browser.context.close();
    await server.stop();
  }
});
