// A catalog of 3,000 items (a generated shop) scrolled to its end in Chromium against
// `zelmora serve`: the list shows its true total from the start, grows a page at a time
// as the person scrolls, and reads each item once — every later page asks the core for
// the items after the last one held, and the rows the core returns are counted.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { startServe, launchBrowser, tempDir, TOKEN, zelmoraBinary, ipc } from './harness.mjs';

const ITEMS = 3000;

let core;
let browser;
let dataDir;
let profileDir;

before(async () => {
  dataDir = tempDir('zelmora-e2e-long-');
  profileDir = tempDir('zelmora-e2e-profile-');
  execFileSync(zelmoraBinary(), ['db', 'generate', '--items', String(ITEMS), '--sales', '200', '--clientes', '100',
    '--movements', '4000', dataDir], { stdio: ['ignore', 'ignore', 'inherit'] });
  core = await startServe(dataDir);
  browser = await launchBrowser(profileDir, core.origin);
});
after(async () => {
  await browser?.context.close().catch(() => {});
  await core?.stop();
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

test(`a catalog of ${ITEMS} items scrolled to its end reads each item once`, async () => {
  const { page } = browser;
  await ipc(core.origin, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);

  // Every answer of searchItems: what was asked and the ids that came back.
  const reads = [];
  page.on('response', async (res) => {
    if (!res.url().endsWith('/ipc/searchItems')) return;
    try {
      const asked = JSON.parse(res.request().postData() ?? '{}').args?.[0] ?? {};
      const answer = await res.json();
      reads.push({ after: asked.after ?? null, ids: (answer.data ?? []).map((it) => it.id) });
    } catch {
      // A response the page never read (navigation) counts for nothing.
    }
  });
  await page.goto(`${core.origin}/?token=${TOKEN}`);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor({ timeout: 60_000 });
  // The page has chosen its branch by now: the catalog's count is the one it will show.
  const total = await ipc(core.origin, 'countItems', [{}]);
  assert.ok(total >= ITEMS * 0.9, `the generated catalog lists ${total} items`);
  await page.goto(`${core.origin}/catalogo`);
  const footer = page.locator('.catalogo .list-footer');
  const totalText = `${String(total).replace(/\B(?=(\d{3})+(?!\d))/g, '.')} artículos totales`;
  await page.getByText(totalText).waitFor({ timeout: 60_000 });

  // Scroll to the end of the list until no "Mostrar más" is left (bounded).
  const rows = page.locator('.catalog-list .item-row');
  for (let i = 0; i < 20; i += 1) {
    const more = page.getByRole('button', { name: /^Mostrar más/ });
    if ((await more.count()) === 0) break;
    const before = await rows.count();
    await more.scrollIntoViewIfNeeded();
    await page.waitForFunction((n) => document.querySelectorAll('.catalog-list .item-row').length > n, before, { timeout: 30_000 });
  }
  assert.equal(await rows.count(), total);
  await page.waitForFunction((t) => document.querySelector('.catalogo .list-footer')?.textContent === t, totalText);
  assert.equal(await footer.textContent(), totalText);

  // The later pages each start after the last item held and bring only new items; with
  // the last reading of the first page they are the whole catalog, each item once.
  const later = reads.filter((r) => r.after !== null);
  const first = reads.filter((r) => r.after === null).at(-1);
  assert.ok(later.length >= 2, `${later.length} later pages`);
  const seen = [...first.ids, ...later.flatMap((r) => r.ids)];
  assert.equal(seen.length, total, 'rows returned by the core while scrolling');
  assert.equal(new Set(seen).size, total, 'no item read twice');
});
