// The program with nothing installed against `zelmora serve`, in Chromium:
//   - first paint: from navigation to the sales heading, on the demo shop (and the
//     browser's first-contentful-paint), for the page on `zelmora serve` and for the
//     static folder with its in-page core;
//   - a sale round trip: one createGafa call from the page (frame from stock, lens
//     details, no payment) through /ipc/ and through the in-page core (which includes
//     exporting the database and storing the snapshot);
//   - a multi-shop read round trip (listSucursales against a stand-in service on
//     127.0.0.1): `zelmora serve --remote-url` (libcurl) against the in-page core's
//     worker (the browser's synchronous request);
//   - the whole-copy road (browsers without OPFS) on a large shop (`zelmora db generate
//     --sales N`): the page's start on it (module load, IndexedDB read, open), and one
//     small write split into the core's work, the export (database to Base64) and the
//     IndexedDB store, with the longest stall of the page's own thread meanwhile;
//   - the OPFS road (the shop as SQLite's file, page by page) on the same shop, the
//     goals of the page without install: start to the sales list (<= 3 s), a sale
//     (<= 100 ms), the owner worker's module memory against a small shop's (must not
//     grow with the shop), and optionally a shop of about 1 GB (second argument: its
//     number of sales; 0 skips it): it starts, sells and is read.
// Not a test: the figures depend on the machine. Needs `make web` and the executable.
// Usage: node bench/inpage.mjs [sales=50000] [gigaSales=0] [--opfs-only]
//        (ZELMORA_WEB_SITE, ZELMORA_BIN)
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { appendFileSync, rmSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { gzipSync } from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const e2e = path.join(here, '..', 'ui', 'e2e');
const { startServe, launchBrowser, tempDir, TOKEN, ipc, zelmoraBinary } = await import(path.join(e2e, 'harness.mjs'));
const { startStaticSite, inPageCall } = await import(path.join(e2e, 'static-site.mjs'));
const { startStandIn, STANDIN_EMAIL, STANDIN_PASSWORD } = await import(path.join(e2e, 'remote-standin.mjs'));
const site = process.env.ZELMORA_WEB_SITE ?? path.join(here, '..', 'build-web', 'site');
const positional = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const bigSales = Number(positional[0] ?? 50000);
const gigaSales = Number(positional[1] ?? 0);
const opfsOnly = process.argv.includes('--opfs-only');
const ROUNDS = 30;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function moduleSize() {
  const files = ['zelmora_core.wasm', 'zelmora_core.mjs'].map((f) => path.join(site, 'engine', f));
  const noble = ['sha2.js', 'pbkdf2.js', 'hmac.js', '_md.js', '_u64.js', 'utils.js'].map((f) => path.join(site, 'engine', 'noble', f));
  const raw = [...files, ...noble].reduce((n, f) => n + statSync(f).size, 0);
  const gz = [...files, ...noble].reduce((n, f) => n + gzipSync(readFileSync(f), { level: 9 }).length, 0);
  return { raw, gz, wasm: statSync(files[0]).size, wasmGz: gzipSync(readFileSync(files[0]), { level: 9 }).length };
}

// Navigation to the sales heading, median of five loads.
async function firstPaint(page, url) {
  const times = [];
  const fcps = [];
  for (let i = 0; i < 5; i++) {
    const t0 = Date.now();
    await page.goto(url);
    await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
    times.push(Date.now() - t0);
    fcps.push(await page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN));
  }
  return { heading: median(times), fcp: median(fcps) };
}

// ROUNDS sales through `callInPage` (runs in the page, returns ms).
async function saleRoundTrips(page, call, callInPage) {
  const sucursalId = (await call('listSucursales'))[0].id;
  const [cliente] = await call('searchClientes', ['Quispe', 1]);
  const [frame] = await call('searchItems', [{ q: 'M-RB-2140', sucursalId }]);
  if (!frame) throw new Error(`no items: ${JSON.stringify(items).slice(0, 300)}`);
  await call('postMovement', [{ itemId: frame.id, tipo: 'ingreso', cantidad: ROUNDS + 5, sucursalId }]);
  const input = { clienteId: cliente.id, sucursalId, items: [{ itemId: frame.id, cantidad: 1 }] };
  const times = [];
  for (let i = 0; i < ROUNDS; i++) times.push(await page.evaluate(callInPage, input));
  return median(times);
}

const viaHttp = async (input) => {
  const t0 = performance.now();
  const r = await fetch('/ipc/createGafa', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${sessionStorage.getItem('zelmora_token')}` },
    body: JSON.stringify({ args: [input], ctx: {} }),
  });
  const a = await r.json();
  if (a.error) throw new Error(a.error.message);
  return performance.now() - t0;
};

const viaEngine = async (input) => {
  const t0 = performance.now();
  const a = await globalThis.zelmoraInPage.call('createGafa', [input], {});
  if (a.error) throw new Error(a.error.message);
  return performance.now() - t0;
};

// A row of the summary table of `make bench` (scripts/bench, bench/bench_table.h).
function tableRow(measure, goal, figure, met) {
  const file = process.env.ZELMORA_BENCH_TABLE;
  if (file) appendFileSync(file, `${measure}\t${goal}\t${figure}\t${met ? 'sí' : 'NO'}\n`);
}

// Each figure is printed as soon as it is known.
const out = { push: (line) => console.log(`# ${line}`) };
const size = moduleSize();
out.push(`module: wasm ${(size.wasm / 1024).toFixed(0)} KB (gzip ${(size.wasmGz / 1024).toFixed(0)} KB); engine files ${(size.raw / 1024).toFixed(0)} KB, gzip ${(size.gz / 1024).toFixed(0)} KB (goal <= 1536 KB)`);

// zelmora serve.
if (!opfsOnly) {
  const dataDir = tempDir('zelmora-bench-data-');
  const profileDir = tempDir('zelmora-bench-profile-');
  const server = await startServe(dataDir);
  const call = (name, args = []) => ipc(server.origin, name, args);
  const browser = await launchBrowser(profileDir, server.origin);
  try {
    await call('completeSetup', [{ opticaNombre: 'Óptica Banco', sucursalNombre: 'Centro', withDemo: true }]);
    await call('store.set', ['optica_current_staff:local-optica', 'local-dueno']);
    const paint = await firstPaint(browser.page, `${server.origin}/?token=${TOKEN}`);
    out.push(`first paint, zelmora serve: sales heading ${paint.heading} ms, FCP ${paint.fcp.toFixed(0)} ms`);
    const sale = await saleRoundTrips(browser.page, call, viaHttp);
    out.push(`sale round trip, zelmora serve: ${sale.toFixed(1)} ms (median of ${ROUNDS})`);
    globalThis.serveSale = sale;
  } finally {
    await browser.context.close();
    await server.stop();
    rmSync(dataDir, { recursive: true, force: true });
    rmSync(profileDir, { recursive: true, force: true });
  }
}

// A read of the multi-shop service, signed in, through each client (ms, median).
const remoteRead = async (n) => {
  const times = [];
  for (let i = 0; i < n; i++) {
    const t0 = performance.now();
    const a = await globalThis.zelmoraBenchCall('listSucursales', []);
    if (a.error) throw new Error(a.error.message);
    times.push(performance.now() - t0);
  }
  return times.sort((x, y) => x - y)[Math.floor(n / 2)];
};
const benchCallViaHttp = () => {
  globalThis.zelmoraBenchCall = async (name, args) =>
    (await fetch(`/ipc/${name}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${sessionStorage.getItem('zelmora_token')}` },
      body: JSON.stringify({ args, ctx: {} }),
    })).json();
};
const benchCallViaEngine = () => {
  globalThis.zelmoraBenchCall = (name, args) => globalThis.zelmoraInPage.call(name, args, {});
};
if (!opfsOnly) {
  const dataDir = tempDir('zelmora-bench-data-');
  const profileDir = tempDir('zelmora-bench-profile-');
  const service = await startStandIn();
  const server = await startServe(dataDir, ['--remote-url', service.url]);
  const browser = await launchBrowser(profileDir, server.origin);
  try {
    await ipc(server.origin, 'backend.useRemote', []);
    await ipc(server.origin, 'login', [STANDIN_EMAIL, STANDIN_PASSWORD]);
    await ipc(server.origin, 'store.set', ['active_optica_id', 'op-sol']);
    await browser.page.goto(`${server.origin}/?token=${TOKEN}`);
    await browser.page.evaluate(benchCallViaHttp);
    globalThis.serveRemote = await browser.page.evaluate(remoteRead, ROUNDS);
    out.push(`multi-shop read round trip, zelmora serve --remote-url: ${globalThis.serveRemote.toFixed(1)} ms (median of ${ROUNDS})`);
  } finally {
    await browser.context.close();
    await server.stop();
    await service.close();
    rmSync(dataDir, { recursive: true, force: true });
    rmSync(profileDir, { recursive: true, force: true });
  }
}
if (!opfsOnly) {
  const profileDir = tempDir('zelmora-bench-profile-');
  let service = null;
  const server = await startStaticSite(site, 0, { remoteUrl: () => service.url });
  service = await startStandIn({ allowOrigin: server.origin });
  const browser = await launchBrowser(profileDir, server.origin);
  try {
    await browser.page.goto(server.url);
    await browser.page.getByRole('heading', { name: 'Iniciar sesión' }).waitFor();
    await inPageCall(browser.page, 'login', [STANDIN_EMAIL, STANDIN_PASSWORD]);
    await inPageCall(browser.page, 'store.set', ['active_optica_id', 'op-sol']);
    await browser.page.evaluate(benchCallViaEngine);
    const inPage = await browser.page.evaluate(remoteRead, ROUNDS);
    out.push(`multi-shop read round trip, in-page core (worker, browser HTTP): ${inPage.toFixed(1)} ms (median of ${ROUNDS}; ${(inPage / globalThis.serveRemote).toFixed(2)}x serve)`);
  } finally {
    await browser.context.close();
    await server.stop();
    await service.close();
    rmSync(profileDir, { recursive: true, force: true });
  }
}

// The static folder with the in-page core, on the whole-copy road.
if (!opfsOnly) {
  const profileDir = tempDir('zelmora-bench-profile-');
  const server = await startStaticSite(site);
  const browser = await launchBrowser(profileDir, server.origin);
  const { page } = browser;
  await page.addInitScript(() => localStorage.setItem('zelmora_almacen', 'completo'));
  const call = (name, args = []) => inPageCall(page, name, args);
  try {
    await page.goto(server.url);
    await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
    await call('completeSetup', [{ opticaNombre: 'Óptica Banco', sucursalNombre: 'Centro', withDemo: true }]);
    await call('store.set', ['optica_current_staff:local-optica', 'local-dueno']);
    const paint = await firstPaint(page, server.url);
    out.push(`first paint, in-page core: sales heading ${paint.heading} ms, FCP ${paint.fcp.toFixed(0)} ms`);
    const sale = await saleRoundTrips(page, call, viaEngine);
    out.push(`sale round trip, in-page core, whole-copy road (snapshot stored each time): ${sale.toFixed(1)} ms (median of ${ROUNDS}; ${(sale / globalThis.serveSale).toFixed(2)}x serve, goal <= 2x)`);

    // A large shop.
    const bigDir = tempDir('zelmora-bench-big-');
    try {
      execFileSync(zelmoraBinary(), ['db', 'generate', '--sales', String(bigSales), bigDir], { stdio: 'ignore' });
      const bytes = readFileSync(path.join(bigDir, 'optica.db'));
      // Handed to the page through the site (too large for one message to the browser).
      const handover = path.join(site, 'bench-snapshot.txt');
      writeFileSync(handover, bytes.toString('base64'));
      try {
        await page.evaluate(async () => {
          const text = await (await fetch('/bench-snapshot.txt')).text();
          await new Promise((resolve, reject) => {
            const open = indexedDB.open('zelmora', 1);
            open.onsuccess = () => {
              const tx = open.result.transaction('kv', 'readwrite');
              tx.objectStore('kv').put(text, 'optica_browser_db_v2');
              tx.oncomplete = () => resolve();
              tx.onerror = () => reject(tx.error);
            };
            open.onerror = () => reject(open.error);
          });
        });
      } finally {
        rmSync(handover, { force: true });
      }
      const t0 = Date.now();
      await page.goto(server.url);
      await page.getByRole('heading', { level: 1 }).first().waitFor({ timeout: 300_000 });
      await call('hasSetup');
      const open = Date.now() - t0;
      const started = await page.evaluate(() => globalThis.zelmoraInPage.timings());
      const writes = [];
      for (let i = 0; i < 5; i++) {
        writes.push(await page.evaluate(async (n) => {
          // The page's own thread meanwhile: the longest gap between timer ticks.
          let last = performance.now();
          let stall = 0;
          const tick = setInterval(() => {
            const now = performance.now();
            stall = Math.max(stall, now - last);
            last = now;
          }, 10);
          const t = performance.now();
          const a = await globalThis.zelmoraInPage.call('createCliente', ['Banco', `Prueba ${n}`], {});
          const total = performance.now() - t;
          clearInterval(tick);
          if (a.error) return `error: ${a.error.message}`;
          return { total, stall, ...globalThis.zelmoraInPage.timings() };
        }, i));
      }
      const failed = writes.find((w) => typeof w === 'string');
      if (failed) out.push(`large shop write failed: ${failed}`);
      const ok = writes.filter((w) => typeof w !== 'string');
      const med = (key) => median(ok.map((w) => w[key])).toFixed(0);
      out.push(`whole-copy road, large shop (${bigSales} sales, file ${(bytes.length / 1048576).toFixed(1)} MB, snapshot ${((bytes.length * 4) / 3 / 1048576).toFixed(1)} MB): start to first answer ${open} ms (module ${started.load.toFixed(0)}, IndexedDB read ${started.read.toFixed(0)}, open ${started.open.toFixed(0)}: Base64 decode ${started.openPhases.decode.toFixed(0)}, load ${started.openPhases.load.toFixed(0)}, quick_check ${started.openPhases.check.toFixed(0)}, migrations ${started.openPhases.migrate.toFixed(0)}); one small write (createCliente) with its snapshot ${med('total')} ms (core ${med('dispatch')}, export ${med('export')}, IndexedDB store ${med('store')}); longest stall of the page's thread meanwhile ${med('stall')} ms`);
    } finally {
      rmSync(bigDir, { recursive: true, force: true });
    }
  } finally {
    await browser.context.close();
    await server.stop();
    rmSync(profileDir, { recursive: true, force: true });
  }
}

// ---- The OPFS road ----------------------------------------------------------------

// Puts a generated shop file into a fresh profile's OPFS before the page ever starts
// (from a page of the site that loads no program: engine/config.json), streamed.
async function placeShop(page, origin, file) {
  const name = `bench-shop-${process.pid}.db`;
  const served = path.join(site, name);
  execFileSync('cp', ['--reflink=auto', file, served]);
  try {
    await page.goto(`${origin}/engine/config.json`);
    await page.evaluate(async (n) => {
      const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('zelmora', { create: true });
      const writable = await (await folder.getFileHandle('optica.db', { create: true })).createWritable();
      await (await fetch(`/${n}`)).body.pipeTo(writable);
    }, name);
  } finally {
    rmSync(served, { force: true });
  }
}

// Navigation to the first row of the sales list (ms).
async function startToSales(page, url) {
  const t0 = Date.now();
  await page.goto(url);
  await page.locator('.sale-row').first().waitFor({ timeout: 300_000 });
  return Date.now() - t0;
}

// ROUNDS sales of one frame to one patient (ms each, through the page's own call).
async function opfsSales(page, rounds) {
  const call = (name, args = []) => inPageCall(page, name, args);
  const sucursalId = (await call('listSucursales'))[0].id;
  const [cliente] = await call('searchClientes', ['a', 1]);
  const [frame] = await call('searchItems', [{ sucursalId, plantillas: ['montura'], limit: 1 }]);
  await call('postMovement', [{ itemId: frame.id, tipo: 'ingreso', cantidad: rounds + 5, sucursalId }]);
  const input = { clienteId: cliente.id, sucursalId, items: [{ itemId: frame.id, cantidad: 1 }] };
  const times = [];
  for (let i = 0; i < rounds; i++) times.push(await page.evaluate(viaEngine, input));
  return times;
}

async function opfsRun(label, shopFile) {
  const profileDir = tempDir('zelmora-bench-profile-');
  const server = await startStaticSite(site);
  const browser = await launchBrowser(profileDir, server.origin);
  const { page } = browser;
  try {
    if (shopFile) {
      const t0 = Date.now();
      await placeShop(page, server.origin, shopFile);
      out.push(`${label}: shop file put into the profile's OPFS in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
      await page.goto(server.url);
      await page.locator('h1, [role="dialog"]').first().waitFor({ timeout: 300_000 });
    } else {
      await page.goto(server.url);
      await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
      await inPageCall(page, 'completeSetup', [{ opticaNombre: 'Óptica Banco', sucursalNombre: 'Centro', withDemo: true }]);
    }
    const staff = await inPageCall(page, 'listStaff', [{}]);
    const owner = staff.find((m) => m.role === 'dueno') ?? staff[0];
    await inPageCall(page, 'store.set', ['optica_current_staff:local-optica', owner.id]);
    const starts = [];
    for (let i = 0; i < 3; i++) starts.push(await startToSales(page, server.url));
    const started = await page.evaluate(() => globalThis.zelmoraInPage.timings());
    const sales = await opfsSales(page, ROUNDS);
    const memory = await page.evaluate(() => globalThis.zelmoraInPage.memory());
    const road = (await page.evaluate(() => globalThis.zelmoraInPage.timings()))?.road;
    const size = shopFile ? statSync(shopFile).size : 0;
    out.push(`OPFS road, ${label}${shopFile ? ` (file ${(size / 1048576).toFixed(0)} MB)` : ''}: start to the sales list ${median(starts)} ms (median of 3: ${starts.join(', ')}; goal <= 3000), of which module ${started?.load?.toFixed(0)}, open ${started?.open?.toFixed(0)}; a sale ${median(sales).toFixed(1)} ms (median of ${ROUNDS}, slowest ${Math.max(...sales).toFixed(1)}; goal <= 100); module memory ${(memory / 1048576).toFixed(0)} MB; road ${road}`);
    if (shopFile) {
      tableRow(`página sin instalar (OPFS), ${label}: inicio hasta la lista de ventas`, '<= 3000 ms', `${median(starts)} ms`, median(starts) <= 3000);
      tableRow(`página sin instalar (OPFS), ${label}: una venta`, '<= 100 ms', `${median(sales).toFixed(1)} ms`, median(sales) <= 100);
    }
    return { starts, sales, memory };
  } finally {
    await browser.context.close();
    await server.stop();
    rmSync(profileDir, { recursive: true, force: true });
  }
}

{
  const small = await opfsRun('demo shop', null);
  const bigDir = tempDir('zelmora-bench-big-');
  if (bigSales > 0) try {
    execFileSync(zelmoraBinary(), ['db', 'generate', '--sales', String(bigSales), bigDir], { stdio: 'ignore' });
    const big = await opfsRun(`${bigSales} sales`, path.join(bigDir, 'optica.db'));
    out.push(`OPFS road, module memory: demo shop ${(small.memory / 1048576).toFixed(0)} MB, ${bigSales} sales ${(big.memory / 1048576).toFixed(0)} MB`);
    // The module's memory only grows (WebAssembly memory never shrinks): equal or within
    // the page cache's 32 MiB means it did not follow the shop's size.
    const grew = big.memory - small.memory;
    tableRow(`página sin instalar (OPFS): memoria del módulo, demo -> ${bigSales} ventas`, '<= +32 MiB (caché de páginas)', `${(small.memory / 1048576).toFixed(0)} -> ${(big.memory / 1048576).toFixed(0)} MB`, grew <= 32 * 1048576);
  } finally {
    rmSync(bigDir, { recursive: true, force: true });
  }
  if (gigaSales > 0) {
    const gigaDir = tempDir('zelmora-bench-giga-');
    try {
      const t0 = Date.now();
      execFileSync(zelmoraBinary(), ['db', 'generate', '--sales', String(gigaSales), gigaDir], { stdio: 'ignore' });
      const size = statSync(path.join(gigaDir, 'optica.db')).size;
      out.push(`generated the ${gigaSales}-sale shop (${(size / 1048576).toFixed(0)} MB) in ${((Date.now() - t0) / 1000).toFixed(0)} s`);
      const giga = await opfsRun(`${gigaSales} sales`, path.join(gigaDir, 'optica.db'));
      tableRow(`página sin instalar (OPFS): tienda de ${(size / 1073741824).toFixed(2)} GB`, 'funciona', `inicio ${median(giga.starts)} ms, venta ${median(giga.sales).toFixed(1)} ms, memoria ${(giga.memory / 1048576).toFixed(0)} MB`, size >= 1e9);
    } finally {
      rmSync(gigaDir, { recursive: true, force: true });
    }
  }
}
