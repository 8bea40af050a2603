// The inventory page of a large branch in Chromium against `zelmora serve`: from the
// last key typed in "Buscar artículo" to the list showing only the matching rows, and
// the first display of the page (at most 1000 rows). The items are created through the
// page's own operations. Not a test: the figures depend on the machine.
// Usage: node bench/inventory_page.mjs [items=5000]
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { rmSync } from 'node:fs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { startServe, launchBrowser, tempDir, TOKEN, ipc } = await import(path.join(here, '..', 'ui', 'e2e', 'harness.mjs'));

const count = Number(process.argv[2] ?? 5000);
const BRANDS = ['Ray-Ban', 'Vogue', 'Oakley', 'Andina', 'Lumen', 'Carrera', 'Guess', 'Nike'];
const dataDir = tempDir('zelmora-bench-data-');
const profileDir = tempDir('zelmora-bench-profile-');
const server = await startServe(dataDir);
const call = (name, args = []) => ipc(server.origin, name, args);
try {
  await call('completeSetup', [{ opticaNombre: 'Óptica Banco', sucursalNombre: 'Centro', withDemo: false }]);
  await call('store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  const started = Date.now();
  const pending = [];
  for (let i = 0; i < count; i += 1) {
    const n = String(i).padStart(5, '0');
    const brand = BRANDS[i % BRANDS.length];
    pending.push(
      call('createItem', [{
        category_id: 'cat-montura', codigo: `M-${n}`, nombre: `Modelo ${n}`, precio: 100 + (i % 400), stock_minimo: i % 3,
        attrs: { marca: brand, modelo: `Modelo ${n}`, color: 'Negro', calibre: '52', linea: 'Oftalmica', material: 'Acetato' }, activo: 1,
      }]).then((item) => call('postMovement', [{ itemId: item.id, tipo: 'ingreso', cantidad: 1 + (i % 5) }])),
    );
    if (pending.length >= 16) await Promise.all(pending.splice(0));
  }
  await Promise.all(pending);
  console.log(`# ${count} items with one entry each, created in ${((Date.now() - started) / 1000).toFixed(1)} s`);

  const browser = await launchBrowser(profileDir, server.origin);
  const { page } = browser;
  await page.goto(`${server.origin}/?token=${TOKEN}`);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  const t0 = Date.now();
  await page.goto(`${server.origin}/inventario`);
  await page.waitForFunction(() => document.querySelectorAll('.inventario .item-row').length >= 1000);
  console.log(`# inventory page, navigation to 1000 rows shown: ${Date.now() - t0} ms`);

  const timings = [];
  for (const text of ['Modelo 04321', 'M-0123', 'Lumen', 'Modelo 0']) {
    const box = page.getByLabel('Buscar artículo');
    await box.fill('');
    await page.waitForFunction(() => document.querySelectorAll('.inventario .item-row').length >= 1000);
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
    await page.waitForFunction(() => window.__timing.done > 0, null, { timeout: 60000 });
    const t = await page.evaluate(() => {
      const m = window.__timing;
      const reads = performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/ipc/searchItems'));
      return { total: m.done - m.last, rows: m.rows, read: reads.at(-1)?.duration ?? NaN };
    });
    timings.push(`${JSON.stringify(text)}: ${t.total.toFixed(0)} ms for ${t.rows} rows (searchItems call ${t.read.toFixed(0)} ms)`);
  }
  console.log(`# last keystroke to list shown (120 ms debounce included):\n${timings.map((l) => `#   ${l}`).join('\n')}`);
  await browser.context.close();
} finally {
  await server.stop();
  rmSync(dataDir, { recursive: true, force: true });
  rmSync(profileDir, { recursive: true, force: true });
}
