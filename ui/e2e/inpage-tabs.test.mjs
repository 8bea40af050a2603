// The program with nothing installed, as a shop uses it: several tabs of the site on
// the static folder (ZELMORA_E2E_SITE), the shop on OPFS. One tab's worker owns the
// shop and the others forward to it: writes from two tabs both survive a reload; the
// last frame sold in two tabs at once is sold once; the owner's tab closed mid-work
// hands over without losing what was acknowledged; a store the browser refuses leaves
// nothing applied and a retry records once; a copy downloaded in Datos is restored in
// a fresh profile and by `zelmora db restore`; a deep link reloads into the program
// (also from a host that answers unknown paths with its 404.html). The same one writer
// on the snapshot road (browsers without OPFS: the owner keeps the shop in memory and
// stores it whole after each write): three tabs write, each reads the others' writes,
// and the owner's tab closed mid-work hands over to the next without losing anything
// acknowledged.
// ZELMORA_SCREENS=1 writes the changed Datos screen in the three themes to e2e-screens/.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { session, completeSetup, launchBrowser, tempDir, screenshotsDir, startServe, ipc, zelmoraBinary } from './harness.mjs';
import { staticSiteDir, inPageCall, readStoredSnapshot, startStaticSite } from './static-site.mjs';

const site = staticSiteDir();
const skip = !site && 'needs ZELMORA_E2E_SITE';
const SIN_ESPACIO = /^No queda espacio para guardar la óptica en este navegador: no se registró nada/;

let s;
// The tab the tests act in (the session's first one until the owner test closes it).
let main;
let sucursalId;
let cliente;
let frame;
before(async () => {
  if (site) {
    s = await session();
    main = s.page;
  }
});
after(async () => {
  await s?.close();
});

const ventas = (page) => page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
const role = (page) => page.evaluate(async () => {
  for (let i = 0; i < 200 && !globalThis.zelmoraInPage; i++) await new Promise((r) => setTimeout(r, 25));
  return globalThis.zelmoraInPage.role();
});
const stockOf = async (page) => (await inPageCall(page, 'searchItems', [{ q: frame.codigo, sucursalId }]))[0].stock_actual;
const sale = (page) =>
  page.evaluate(
    (input) => globalThis.zelmoraInPage.call('createGafa', [input], {}),
    { clienteId: cliente.id, sucursalId, items: [{ itemId: frame.id, cantidad: 1 }] },
  );
const saleCount = async (page) => (await inPageCall(page, 'searchHistorial', [{}])).length;

async function newTab(url) {
  const page = await main.context().newPage();
  await page.goto(url);
  return page;
}

test('two tabs: a sale in one and a stock entry in the other both survive a reload', { skip }, async () => {
  const p1 = main;
  await p1.goto(s.url);
  await p1.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(p1);
  await ventas(p1);
  await inPageCall(p1, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  sucursalId = (await inPageCall(p1, 'listSucursales'))[0].id;
  [cliente] = await inPageCall(p1, 'searchClientes', ['Quispe', 1]);
  [frame] = await inPageCall(p1, 'searchItems', [{ q: 'M-RB-2140', sucursalId }]);
  const p2 = await newTab(s.url);
  await ventas(p2);
  assert.equal(await role(p1), 'owner');
  assert.equal(await role(p2), 'follower');
  const stock = await stockOf(p1);
  const rows = await p2.locator('.sale-row').count();

  const sold = await sale(p1);
  assert.equal(sold.error, undefined, JSON.stringify(sold.error));
  // The other tab's list reads itself again, as after a sale of its own.
  await p2.waitForFunction((n) => document.querySelectorAll('.sale-row').length === n + 1, rows);
  await inPageCall(p2, 'postMovement', [{ itemId: frame.id, tipo: 'ingreso', cantidad: 5, sucursalId }]);

  await p1.reload();
  await p2.reload();
  await ventas(p1);
  await ventas(p2);
  for (const page of [p1, p2]) {
    assert.equal(await stockOf(page), stock - 1 + 5);
    assert.equal(await saleCount(page), rows + 1);
  }
  await p2.close();
});

test('the last frame sold in two tabs at once is sold once; the other is refused', { skip }, async () => {
  const p1 = main;
  const p2 = await newTab(s.url);
  await ventas(p2);
  const stock = await stockOf(p1);
  await inPageCall(p2, 'postMovement', [{ itemId: frame.id, tipo: 'salida_otra', cantidad: -(stock - 1), sucursalId }]);
  assert.equal(await stockOf(p1), 1, `stock was ${stock}`);
  const before = await saleCount(p1);
  const answers = await Promise.all([sale(p1), sale(p2)]);
  const refused = answers.filter((a) => a.error);
  assert.equal(refused.length, 1, JSON.stringify(answers));
  assert.match(refused[0].error.message, /^Solo hay 0 de /);
  assert.equal(await stockOf(p2), 0);
  assert.equal(await saleCount(p2), before + 1);
  await inPageCall(p1, 'postMovement', [{ itemId: frame.id, tipo: 'ingreso', cantidad: 50, sucursalId }]);
  await p2.close();
});

test('the owner tab closed mid-work: another takes over and nothing acknowledged is lost', { skip }, async () => {
  const owner = main;
  assert.equal(await role(owner), 'owner');
  const p2 = await newTab(s.url);
  const p3 = await newTab(s.url);
  await ventas(p2);
  await ventas(p3);
  const before = (await inPageCall(p2, 'searchClientes', ['Tabla', 100])).length;
  // p2 writes one patient after another while the owner's tab is closed under it.
  const writing = p2.evaluate(async () => {
    const done = [];
    const failed = [];
    for (let i = 0; i < 40; i++) {
      const a = await globalThis.zelmoraInPage.call('createCliente', [`Paciente ${i}`, 'Tabla'], {});
      if (a.error) failed.push(a.error.message);
      else done.push(a.data.id ?? a.data);
    }
    return { done, failed };
  });
  await new Promise((r) => setTimeout(r, 150));
  await owner.close();
  main = p2;
  const { done, failed } = await writing;
  // Only a call the closed tab had begun may fail, with its own message.
  for (const m of failed) assert.match(m, /^La pestaña que guardaba la óptica se cerró/, JSON.stringify(failed));
  assert.ok(done.length >= 39, `${done.length} acknowledged`);
  const roles = [await role(p2), await role(p3)].sort();
  assert.deepEqual(roles, ['follower', 'owner'], JSON.stringify({ roles, done: done.length, failed }));
  await p3.reload();
  await ventas(p3);
  const found = await inPageCall(p3, 'searchClientes', ['Tabla', 100]);
  assert.ok(found.length >= before + done.length, `${found.length} stored, ${done.length} acknowledged`);
  assert.ok(found.length <= before + done.length + failed.length);
  await p3.close();
});

test('a store the browser refuses leaves nothing applied; the retry records once', { skip }, async () => {
  const page = main;
  await page.goto(s.url);
  await ventas(page);
  const before = await saleCount(page);
  const stock = await stockOf(page);
  await page.evaluate(() => globalThis.zelmoraInPage.refuseStorage(true));
  const refused = await sale(page);
  assert.match(refused.error?.message ?? '', SIN_ESPACIO);
  await page.evaluate(() => globalThis.zelmoraInPage.refuseStorage(false));
  assert.equal(await saleCount(page), before, 'nothing of the refused sale remains');
  assert.equal(await stockOf(page), stock);
  const retried = await sale(page);
  assert.equal(retried.error, undefined);
  assert.equal(await saleCount(page), before + 1);
  await page.reload();
  await ventas(page);
  assert.equal(await saleCount(page), before + 1, 'stored once');
  assert.equal(await stockOf(page), stock - 1);
});

test('a copy downloaded in Datos is restored in a fresh profile and by zelmora db restore', { skip }, async () => {
  const page = main;
  await page.goto(`${s.origin}/cuenta/datos`);
  const copyButton = page.getByRole('button', { name: 'Copia de seguridad ahora' });
  await copyButton.waitFor();
  assert.equal(await page.getByText(/copia automática cada día/).count(), 0, 'no daily copies in the page');
  await page.getByText('Llevar la óptica al programa de escritorio').waitFor();
  if (process.env.ZELMORA_SCREENS) await screens(page, 'datos-pagina');
  const [download] = await Promise.all([page.waitForEvent('download'), copyButton.click()]);
  assert.match(download.suggestedFilename(), /^optica-copia-\d{4}-\d\d-\d\d\.db$/);
  const bytes = readFileSync(await download.path());
  assert.equal(bytes.subarray(0, 15).toString('latin1'), 'SQLite format 3');
  const sales = (await inPageCall(page, 'searchHistorial', [{}])).map((v) => v.gafa.id).sort();

  const dir = tempDir('zelmora-e2e-copia-');
  const file = path.join(dir, 'optica-copia.db');
  writeFileSync(file, bytes);
  const profileDir = tempDir('zelmora-e2e-profile-');
  const server = await startStaticSite(site);
  const fresh = await launchBrowser(profileDir, server.origin);
  try {
    await fresh.page.goto(server.url);
    await fresh.page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
    await completeSetup(fresh.page, { optica: 'Óptica Nueva', demo: false });
    await ventas(fresh.page);
    await fresh.page.goto(`${server.origin}/cuenta/datos`);
    const input = fresh.page.getByLabel('Archivo de la copia');
    // Not a database: refused, the shop untouched.
    await input.setInputFiles({ name: 'notas.db', mimeType: 'application/octet-stream', buffer: Buffer.from('esto no es una copia') });
    await fresh.page.getByRole('button', { name: 'Reemplazar por la copia' }).click();
    await fresh.page.getByText(/notas\.db/).last().waitFor();
    assert.equal(await inPageCall(fresh.page, 'getOpticaNombre'), 'Óptica Nueva');
    await input.setInputFiles(file);
    if (process.env.ZELMORA_SCREENS) await screens(fresh.page, 'datos-pagina-restaurar');
    await fresh.page.getByRole('button', { name: 'Reemplazar por la copia' }).click();
    await fresh.page.getByText('Copia restaurada: la página se abre de nuevo con ella').waitFor();
    // The page starts again on the restored shop.
    let nombre = null;
    for (let i = 0; i < 100 && nombre !== 'Óptica Sol'; i++) {
      await new Promise((r) => setTimeout(r, 100));
      nombre = await inPageCall(fresh.page, 'getOpticaNombre').catch(() => null);
    }
    assert.equal(nombre, 'Óptica Sol');
    const restored = (await inPageCall(fresh.page, 'searchHistorial', [{}])).map((v) => v.gafa.id).sort();
    assert.deepEqual(restored, sales);
  } finally {
    await fresh.context.close();
    await server.stop();
    rmSync(profileDir, { recursive: true, force: true });
  }

  let binary = null;
  try {
    binary = zelmoraBinary();
  } catch {
    // No native build beside this run: the desktop half is checked where there is one.
  }
  if (binary) {
    const dataDir = tempDir('zelmora-e2e-data-');
    execFileSync(binary, ['db', 'restore', file, '--data-dir', dataDir], { stdio: 'pipe' });
    const core = await startServe(dataDir);
    try {
      const fromDesktop = (await ipc(core.origin, 'searchHistorial', [{}])).map((v) => v.gafa.id).sort();
      assert.deepEqual(fromDesktop, sales);
    } finally {
      await core.stop();
      rmSync(dataDir, { recursive: true, force: true });
    }
  }
  rmSync(dir, { recursive: true, force: true });
});

test('reloading a deep link shows the program, also where the host serves its 404.html', { skip }, async () => {
  const page = main;
  await page.goto(`${s.origin}/clientes`);
  await page.getByRole('heading', { level: 1, name: 'Clientes' }).waitFor();
  await page.reload();
  await page.getByRole('heading', { level: 1, name: 'Clientes' }).waitFor();
  assert.ok(existsSync(path.join(site, '404.html')));
  const strict = await startStaticSite(site, 0, { unknown: '404.html' });
  const profileDir = tempDir('zelmora-e2e-profile-');
  const other = await launchBrowser(profileDir, strict.origin);
  try {
    const response = await other.page.goto(`${strict.origin}/ventas`);
    assert.equal(response.status(), 404);
    await other.page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  } finally {
    await other.context.close();
    await strict.stop();
    rmSync(profileDir, { recursive: true, force: true });
  }
});

test('snapshot road: three tabs write through one owner, read each other, and survive the owner closing', { skip }, async () => {
  const profileDir = tempDir('zelmora-e2e-profile-');
  const server = await startStaticSite(site);
  const browser = await launchBrowser(profileDir, server.origin);
  // Every tab of this profile keeps the shop on the whole-copy road, as a browser
  // without OPFS does.
  await browser.context.addInitScript(() => localStorage.setItem('zelmora_almacen', 'completo'));
  const tabs = [];
  const open = async () => {
    const page = await browser.context.newPage();
    await page.goto(server.url);
    await ventas(page);
    tabs.push(page);
    return page;
  };
  try {
    const p1 = browser.page;
    await p1.goto(server.url);
    await p1.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
    await completeSetup(p1);
    await ventas(p1);
    await inPageCall(p1, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);
    const suc = (await inPageCall(p1, 'listSucursales'))[0].id;
    const [patient] = await inPageCall(p1, 'searchClientes', ['Quispe', 1]);
    const [montura] = await inPageCall(p1, 'searchItems', [{ q: 'M-RB-2140', sucursalId: suc }]);
    const stockIn = async (page) => (await inPageCall(page, 'searchItems', [{ q: montura.codigo, sucursalId: suc }]))[0].stock_actual;
    const patients = async (page) => (await inPageCall(page, 'searchClientes', ['Pestaña', 200])).length;
    const p2 = await open();
    const p3 = await open();
    assert.deepEqual([await role(p1), await role(p2), await role(p3)], ['owner', 'follower', 'follower']);
    const stock = await stockIn(p1);
    const sales = await saleCount(p1);
    await p3.waitForFunction((n) => document.querySelectorAll('.sale-row').length === n, sales);

    // A write in each tab; the owner's worker holds the shop in memory, stored whole.
    const sold = await p1.evaluate(
      (input) => globalThis.zelmoraInPage.call('createGafa', [input], {}),
      { clienteId: patient.id, sucursalId: suc, items: [{ itemId: montura.id, cantidad: 1 }] },
    );
    assert.equal(sold.error, undefined, JSON.stringify(sold.error));
    assert.equal((await p1.evaluate(() => globalThis.zelmoraInPage.timings())).road, 'snapshot');
    assert.match(await readStoredSnapshot(p1), /^[A-Za-z0-9+/]+=*$/, 'the shop is stored whole, as Base64');
    await inPageCall(p2, 'createCliente', ['Ana', 'Pestaña Dos']);
    await inPageCall(p3, 'postMovement', [{ itemId: montura.id, tipo: 'ingreso', cantidad: 4, sucursalId: suc }]);
    // A follower's list reads itself again after another tab's write.
    await p3.waitForFunction((n) => document.querySelectorAll('.sale-row').length === n + 1, sales);
    // Every tab reads every write, its own and the others'.
    for (const page of [p1, p2, p3]) {
      assert.equal(await saleCount(page), sales + 1);
      assert.equal(await stockIn(page), stock - 1 + 4);
      assert.equal(await patients(page), 1);
    }

    // The owner's tab closes while p2 writes one patient after another.
    const writing = p2.evaluate(async () => {
      const done = [];
      const failed = [];
      for (let i = 0; i < 30; i++) {
        const a = await globalThis.zelmoraInPage.call('createCliente', [`Paciente ${i}`, 'Pestaña'], {});
        if (a.error) failed.push(a.error.message);
        else done.push(a.data.id);
      }
      return { done, failed };
    });
    await new Promise((r) => setTimeout(r, 150));
    await p1.close();
    const { done, failed } = await writing;
    for (const m of failed) assert.match(m, /^La pestaña que guardaba la óptica se cerró/, JSON.stringify(failed));
    assert.ok(done.length >= 29, `${done.length} acknowledged`);
    // The next tab holds the lock within moments (the writes may all have ended first).
    let roles = [];
    for (let i = 0; i < 100 && !roles.includes('owner'); i++) {
      if (i) await new Promise((r) => setTimeout(r, 100));
      roles = [await role(p2), await role(p3)];
    }
    assert.deepEqual([...roles].sort(), ['follower', 'owner']);
    const owner = roles[0] === 'owner' ? p2 : p3;
    const follower = owner === p2 ? p3 : p2;
    // The new owner opened the stored copy, still on the whole-copy road: a write from
    // the follower, then the owner reads it.
    await inPageCall(follower, 'createCliente', ['Luz', 'Pestaña Tres']);
    const seen = await patients(owner);
    assert.equal((await owner.evaluate(() => globalThis.zelmoraInPage.timings())).road, 'snapshot');
    assert.ok(seen >= 1 + done.length + 1 && seen <= 1 + done.length + failed.length + 1, `${seen} stored, ${done.length} acknowledged`);

    // Nothing acknowledged is lost across a reload of both tabs.
    await p2.reload();
    await p3.reload();
    await ventas(p2);
    await ventas(p3);
    for (const page of [p2, p3]) {
      assert.equal(await patients(page), seen);
      assert.equal(await saleCount(page), sales + 1);
      assert.equal(await stockIn(page), stock - 1 + 4);
    }
    assert.deepEqual(browser.foreign, []);
  } finally {
    await browser.context.close();
    await server.stop();
    rmSync(profileDir, { recursive: true, force: true });
  }
});

test('nothing was requested from outside the site', { skip }, () => {
  assert.deepEqual(s.foreign, []);
});

async function screens(page, name) {
  mkdirSync(screenshotsDir, { recursive: true });
  for (const theme of ['liso', 'clasico', 'noche']) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.waitForTimeout(150);
    await page.screenshot({ path: path.join(screenshotsDir, `${theme}-${name}.png`), fullPage: true });
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'liso'));
}
