// The inventory page of a large branch in Chromium against `zelmora serve`: from the
// last key typed in "Buscar artículo" to the list showing only the matching rows, and
// the first display of the page (its first page: at most 1000 rows). The shop is set up through the
// operations, the items are written into its file. Not a test: the figures depend on
// the machine.
// Usage: node bench/inventory_page.mjs [items=5000]
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { appendFileSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';

const here = path.dirname(fileURLToPath(import.meta.url));
const { startServe, launchBrowser, tempDir, TOKEN, ipc } = await import(path.join(here, '..', 'ui', 'e2e', 'harness.mjs'));

const count = Number(process.argv[2] ?? 5000);

function fillBranch(dbFile, sucursalId, n) {
  const script = `
import sqlite3, sys, uuid, json, datetime
db, suc, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
brands = ${JSON.stringify(BRANDS)}
c = sqlite3.connect(db, timeout=30)
now = datetime.datetime.utcnow().isoformat(timespec='milliseconds') + 'Z'
with c:
    for i in range(n):
        iid, code = str(uuid.uuid4()), 'M-%05d' % i
        attrs = {'marca': brands[i % len(brands)], 'modelo': 'Modelo %05d' % i, 'color': 'Negro', 'calibre': '52',
                 'linea': 'Oftálmica', 'material': 'Acetato'}
        c.execute("INSERT INTO items (id, tipo, codigo, nombre, precio, stock_minimo, attrs, activo, created_at, updated_at, category_id) "
                  "VALUES (?, 'montura', ?, ?, ?, ?, ?, 1, ?, ?, 'cat-montura')",
                  (iid, code, 'Modelo %05d' % i, 100 + i % 400, i % 3, json.dumps(attrs), now, now))
        c.execute("INSERT INTO movements (id, item_id, sucursal_id, tipo, cantidad, created_at) VALUES (?, ?, ?, 'ingreso', ?, ?)",
                  (str(uuid.uuid4()), iid, suc, 1 + i % 5, now))
`;
  execFileSync('python3', ['-c', script, dbFile, sucursalId, String(n)]);
}
const BRANDS = ['Ray-Ban', 'Vogue', 'Oakley', 'Andina', 'Lumen', 'Carrera', 'Guess', 'Nike'];
const dataDir = tempDir('zelmora-bench-data-');
const profileDir = tempDir('zelmora-bench-profile-');
const server = await startServe(dataDir);
const call = (name, args = []) => ipc(server.origin, name, args);
try {
  await call('completeSetup', [{ opticaNombre: 'Óptica Banco', sucursalNombre: 'Centro', withDemo: false }]);
  await call('store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  // Each operation is its own durable transaction, a few a second on a busy machine;
  // the branch is filled straight into the shop file instead, in one transaction, with
  // rows shaped as createItem and postMovement write them.
  const started = Date.now();
  fillBranch(path.join(dataDir, 'optica.db'), (await call('listSucursales'))[0].id, count);
  console.log(`# ${count} items with one entry each, written in ${((Date.now() - started) / 1000).toFixed(1)} s`);

  const browser = await launchBrowser(profileDir, server.origin);
  const { page } = browser;
  await page.goto(`${server.origin}/?token=${TOKEN}`);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  const t0 = Date.now();
  await page.goto(`${server.origin}/inventario`);
  await page.waitForFunction((n) => document.querySelectorAll('.inventario .item-row').length >= n, Math.min(1000, count));
  console.log(`# inventory page, navigation to the first rows shown: ${Date.now() - t0} ms`);

  const timings = [];
  for (const text of ['Modelo 04321', 'Modelo 012', 'Lumen', 'Modelo 0']) {
    const box = page.getByLabel('Buscar artículo');
    await box.fill('');
    await page.waitForFunction((n) => document.querySelectorAll('.inventario .item-row').length >= n, Math.min(1000, count));
    await page.evaluate((expected) => {
      const m = { last: 0, done: 0, rows: 0 };
      window.__timing = m;
      const input = document.querySelector('input[aria-label="Buscar artículo"]');
      input.addEventListener('keydown', () => { m.last = performance.now(); });
      const check = () => {
        const rows = [...document.querySelectorAll('.inventario .item-row')];
        if (m.last && !m.done && input.value === expected && rows.length > 0 && rows.every((r) => r.textContent.includes(expected))) {
          m.done = performance.now();
          m.rows = rows.length;
        }
      };
      new MutationObserver(check).observe(document.querySelector('.inventario'), { childList: true, subtree: true, characterData: true });
    }, text);
    await box.pressSequentially(text, { delay: 30 });
    await page.waitForFunction(() => window.__timing.done > 0, null, { timeout: 60000 }).catch(async (e) => {
      const state = await page.evaluate(() => ({ value: document.querySelector('input[aria-label="Buscar artículo"]').value,
        rows: [...document.querySelectorAll('.inventario .item-row')].slice(0, 3).map((r) => r.textContent), timing: window.__timing }));
      console.log(JSON.stringify(state));
      throw e;
    });
    const t = await page.evaluate(() => {
      const m = window.__timing;
      const reads = performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/ipc/searchItems'));
      return { total: m.done - m.last, rows: m.rows, read: reads.at(-1)?.duration ?? NaN };
    });
    timings.push(`${JSON.stringify(text)}: ${t.total.toFixed(0)} ms for ${t.rows} rows (searchItems call ${t.read.toFixed(0)} ms)`);
    // The goal of a keystroke on the inventory: the list shown within 180 ms of the last
    // key, the search box's 120 ms wait included.
    if (process.env.ZELMORA_BENCH_TABLE) {
      appendFileSync(process.env.ZELMORA_BENCH_TABLE,
        `Inventario: teclazo → lista ${JSON.stringify(text)} (${count} artículos)\t≤ 180 ms\t${t.total.toFixed(0)} ms\t${t.total <= 180 ? 'sí' : 'NO'}\n`);
    }
  }
  console.log(`# last keystroke to list shown (120 ms debounce included):\n${timings.map((l) => `#   ${l}`).join('\n')}`);
  await browser.context.close();
} finally {
  await server.stop();
  rmSync(dataDir, { recursive: true, force: true });
  rmSync(profileDir, { recursive: true, force: true });
}
