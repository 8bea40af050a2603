// The multi-shop service on this machine, over loopback (docs/scaling.md):
//   1. one sale through the service against the same sale through a local shop: the
//      page's createGafa call (frame from stock, lens details, a first payment) sent to
//      `zelmora serve --remote-url <service>` and to `zelmora serve` on its own file;
//      median of ROUNDS calls each, and the ratio;
//   2. C counters of one óptica working at once for S seconds, each its own keep-alive
//      connection straight to the service, a counter's day in miniature: read the sales
//      list, look a patient up, look a frame up, sell (new patient + sale + payment) —
//      sales/s, requests/s, p50 and p99 per kind, and every error by status.
// A throwaway PostgreSQL cluster is started and removed here. Not a test: the figures
// depend on the machine (two shared cores here: the service, PostgreSQL and the load
// driver share them).
// Usage: node bench/hub_load.mjs [counters=8] [seconds=20]   (ZELMORA_BIN)
import path from 'node:path';
import http from 'node:http';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const e2e = path.join(here, '..', 'ui', 'e2e');
const { startServe, tempDir, ipc } = await import(path.join(e2e, 'harness.mjs'));
const { startHub, startServiceDatabase } = await import(path.join(e2e, 'hub-service.mjs'));
const COUNTERS = Number(process.argv[2] ?? 8);
const SECONDS = Number(process.argv[3] ?? 20);
const ROUNDS = 60;
const EMAIL = 'carga@sol.pe';
const PASSWORD = 'clave-de-carga-1';

const quantile = (xs, q) => {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const ms = (x) => `${x.toFixed(1)} ms`;

// One keep-alive connection to the service, as one counter's program holds it.
function serviceClient(base, headers) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const { hostname, port } = new URL(base);
  return (method, pathname, body) =>
    new Promise((resolve, reject) => {
      const data = body === undefined ? undefined : JSON.stringify(body);
      const req = http.request(
        { agent, hostname, port, method, path: pathname, headers: { ...headers, ...(data ? { 'Content-Type': 'application/json' } : {}) } },
        (res) => {
          const chunks = [];
          res.on('data', (c) => chunks.push(c));
          res.on('end', () => {
            const text = Buffer.concat(chunks).toString();
            let json = null;
            try {
              json = text ? JSON.parse(text) : null;
            } catch {
              json = null;
            }
            resolve({ status: res.statusCode, data: json && 'data' in json ? json.data : json });
          });
        },
      );
      req.on('error', reject);
      if (data) req.write(data);
      req.end();
    });
}

const saleOf = (clienteId, itemId) => ({
  clienteId,
  items: [{ itemId, cantidad: 1 }],
  rx: null,
  lunas: { tipo_foco: 'Monofocal', material: 'Policarbonato', precio: 180 },
  cobro: { monto: 100, medio: 'yape' },
});

// Frames of the sample catalog with plenty of stock at the branch (an entry each), so
// the load measures selling, not running out.
async function stockedFrames(call) {
  const items = await call('GET', '/items?limit=200');
  const frames = (items.data ?? []).filter((i) => i.plantilla === 'montura');
  if (!frames.length) throw new Error(`el catálogo de ejemplo no tiene monturas: ${JSON.stringify(items).slice(0, 200)}`);
  for (const f of frames) {
    const r = await call('POST', '/movements', { itemId: f.id, tipo: 'entrada', cantidad: 100000, motivo: 'Carga de prueba' });
    if (r.status >= 300) throw new Error(`entrada de stock: ${r.status} ${JSON.stringify(r.data)}`);
  }
  return frames.map((f) => f.id);
}

async function saleRatio(hubUrl) {
  const local = await startServe(tempDir('zelmora-bench-local-'));
  const remote = await startServe(tempDir('zelmora-bench-remote-'), ['--remote-url', hubUrl]);
  try {
    await ipc(local.origin, 'completeSetup', [{ opticaNombre: 'Óptica Local', sucursalNombre: 'Centro', withDemo: true }]);
    await ipc(remote.origin, 'login', [EMAIL, PASSWORD]);
    await ipc(remote.origin, 'completeSetup', [{ opticaNombre: 'Óptica Remota', sucursalNombre: 'Centro', withDemo: true }]);
    const result = {};
    for (const [label, origin] of [['local', local.origin], ['servicio', remote.origin]]) {
      const items = await ipc(origin, 'searchItems', [{ limit: 200 }]);
      const frame = items.find((i) => i.plantilla === 'montura');
      await ipc(origin, 'postMovement', [{ itemId: frame.id, tipo: 'entrada', cantidad: 10000, motivo: 'Medición' }]);
      const cliente = await ipc(origin, 'createCliente', ['Rosa', 'Medina', null, null, null, null]);
      const times = [];
      for (let i = 0; i < ROUNDS; i++) {
        const t = performance.now();
        await ipc(origin, 'createGafa', [saleOf(cliente.id, frame.id)]);
        times.push(performance.now() - t);
      }
      result[label] = quantile(times, 0.5);
    }
    return result;
  } finally {
    await local.stop();
    await remote.stop();
  }
}

async function counterLoad(hubUrl) {
  const anon = serviceClient(hubUrl, {});
  const login = await anon('POST', '/auth/login', { email: EMAIL, password: PASSWORD });
  const auth = { Authorization: `Bearer ${login.data.token}` };
  const made = await serviceClient(hubUrl, auth)('POST', '/opticas', { nombre: 'Óptica Carga', sucursalNombre: 'Centro', withDemo: true });
  if (made.status >= 300) throw new Error(`POST /opticas: ${made.status} ${JSON.stringify(made.data)}`);
  const opticaId = made.data.optica?.id ?? made.data.opticaId ?? made.data.id;
  const sucursales = await serviceClient(hubUrl, { ...auth, 'X-Optica-Id': opticaId })('GET', '/sucursales');
  const headers = { ...auth, 'X-Optica-Id': opticaId, 'X-Sucursal-Id': sucursales.data[0].id };
  const frames = await stockedFrames(serviceClient(hubUrl, headers));

  const kinds = ['historial', 'clientes', 'items', 'venta'];
  const lat = Object.fromEntries(kinds.map((k) => [k, []]));
  const errors = {};
  let requests = 0;
  let sales = 0;
  const end = performance.now() + SECONDS * 1000;
  const timed = async (kind, work) => {
    const t = performance.now();
    const r = await work();
    lat[kind].push(performance.now() - t);
    return r;
  };
  const note = (r, what) => {
    requests += 1;
    if (r.status >= 300) errors[`${what} ${r.status}`] = (errors[`${what} ${r.status}`] ?? 0) + 1;
    return r;
  };
  const counter = async (n) => {
    const call = serviceClient(hubUrl, headers);
    let i = 0;
    while (performance.now() < end) {
      i += 1;
      await timed('historial', async () => note(await call('GET', '/historial?limit=40'), 'GET /historial'));
      await timed('clientes', async () => note(await call('GET', `/clientes?q=${encodeURIComponent(['qui', 'mam', 'gar', 'lop'][i % 4])}&limit=20`), 'GET /clientes'));
      await timed('items', async () => note(await call('GET', '/items?q=ray&limit=20'), 'GET /items'));
      await timed('venta', async () => {
        const c = note(await call('POST', '/clientes', { nombre: `Cliente ${n}-${i}`, apellido: 'Carga', telefono: null, notas: null, dni: null, fechaNacimiento: null }), 'POST /clientes');
        if (c.status >= 300) return;
        const g = note(await call('POST', '/gafas', saleOf(c.data.id, frames[(n + i) % frames.length])), 'POST /gafas');
        if (g.status < 300) sales += 1;
      });
    }
  };
  const t0 = performance.now();
  await Promise.all(Array.from({ length: COUNTERS }, (_, n) => counter(n)));
  const elapsed = (performance.now() - t0) / 1000;
  return { elapsed, requests, sales, lat, errors };
}

const database = startServiceDatabase({ email: EMAIL, password: PASSWORD });
if (!database) {
  console.log('PostgreSQL no está instalado: nada que medir');
  process.exit(0);
}
let hub = null;
try {
  hub = await startHub(database.url, ['--connections', String(COUNTERS)]);

  const ratio = await saleRatio(hub.url);
  console.log(`venta (createGafa desde la página), mediana de ${ROUNDS}: local ${ms(ratio.local)}, por el servicio ${ms(ratio.servicio)}, ` +
    `razón ${(ratio.servicio / ratio.local).toFixed(2)} (objetivo <= 3)`);

  const load = await counterLoad(hub.url);
  console.log(`${COUNTERS} mostradores durante ${load.elapsed.toFixed(1)} s: ${(load.sales / load.elapsed).toFixed(1)} ventas/s, ` +
    `${(load.requests / load.elapsed).toFixed(0)} solicitudes/s`);
  for (const [kind, xs] of Object.entries(load.lat)) {
    console.log(`  ${kind.padEnd(10)} n=${String(xs.length).padStart(6)}  p50 ${ms(quantile(xs, 0.5)).padStart(9)}  p99 ${ms(quantile(xs, 0.99)).padStart(9)}`);
  }
  const errs = Object.entries(load.errors);
  console.log(errs.length ? `  errores: ${errs.map(([k, v]) => `${k} ×${v}`).join(', ')}` : '  errores: ninguno');
} finally {
  if (hub) await hub.stop();
  database.stop();
}
