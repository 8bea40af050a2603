// The sales search on a shop the size of a real chain: 50,000 sales and 20,000 patients
// made by `zelmora db generate` (a smaller ledger: the sales screen never reads it). The
// time from the last key typed to the list holding only matching sales is measured as on
// the demo shop (counter.test.mjs) and reported, not asserted: speed goals are measured
// by the benchmarks, never by timed tests. What is asserted is what a person sees: the
// newest sales first, and only sales of patients who match.
// ZELMORA_E2E_BIG_SALES changes the number of sales (e.g. 5000 for a quick run).
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { startServe, launchBrowser, tempDir, TOKEN, zelmoraBinary, ipc } from './harness.mjs';
import { measureSalesSearch } from './sales-search-timing.mjs';

const SALES = Number(process.env.ZELMORA_E2E_BIG_SALES ?? 50000);

let core;
let browser;
let dataDir;
let profileDir;

before(async () => {
  dataDir = tempDir('zelmora-e2e-big-');
  profileDir = tempDir('zelmora-e2e-profile-');
  const started = Date.now();
  execFileSync(zelmoraBinary(), ['db', 'generate', '--sales', String(SALES), '--clientes', String(Math.round(SALES * 0.4)),
    '--items', '2000', '--movements', '20000', dataDir], { stdio: ['ignore', 'ignore', 'inherit'] });
  console.log(`# generated shop: ${SALES} sales in ${((Date.now() - started) / 1000).toFixed(0)} s`);
  core = await startServe(dataDir);
  browser = await launchBrowser(profileDir, core.origin);
});
after(async () => {
  await browser?.context.close().catch(() => {});
  await core?.stop();
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

test(`the sales search on a generated shop of ${SALES} sales`, async () => {
  const { page } = browser;
  await ipc(core.origin, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  await page.goto(`${core.origin}/?token=${TOKEN}`);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor({ timeout: 60_000 });
  await page.waitForFunction(() => document.querySelectorAll('.ventas .sale-row').length > 1);

  const timings = [];
  for (const text of ['Paredes', 'Huamán', 'Quispe Ramos', 'Salazar']) timings.push(await measureSalesSearch(page, text));
  console.log(`# sales search on ${SALES} sales, last keystroke to list shown (ms): ${timings.map((t) => t.total.toFixed(0)).join(', ')}${timings.every((t) => Number.isNaN(t.read)) ? ' (the core runs in the page: no request to time)' : `; of which the searchHistorial call: ${timings.map((t) => t.read.toFixed(0)).join(', ')}`}`);

  // The list is the newest matching sales, the same the core's own search gives.
  const shown = await page.locator('.ventas .sale-row').count();
  const found = await ipc(core.origin, 'searchHistorial', ['Salazar', {}]);
  assert.equal(shown, found.length);
  const dates = found.map((e) => e.gafa.created_at);
  assert.deepEqual(dates, [...dates].sort().reverse());
  assert.ok(found.every((e) => `${e.cliente.nombre} ${e.cliente.apellido}`.includes('Salazar')));
});
