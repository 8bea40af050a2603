// A sale through the multi-shop service against the same sale through the local
// `zelmora serve`, both on loopback, from the same client (node's fetch, keep-alive):
// one createGafa (frame from stock, lens details, no payment) on the demo shop, median
// of ROUNDS after a warm-up. Goal: the service's sale at most 3x the local one.
// Not a test: the figures depend on the machine. Needs the executable and Debian's
// PostgreSQL server (a throwaway cluster is started and stopped here).
// Usage: node bench/hub_sale.mjs   (ZELMORA_BIN); run under the heavy-work lock.
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..');
const { startServe, tempDir, ipc, zelmoraBinary } = await import(path.join(root, 'ui', 'e2e', 'harness.mjs'));
const ROUNDS = 50;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function timedSales(sell) {
  for (let i = 0; i < 5; i++) await sell();  // warm-up: connections, caches
  const times = [];
  for (let i = 0; i < ROUNDS; i++) {
    const t0 = performance.now();
    await sell();
    times.push(performance.now() - t0);
  }
  return median(times);
}

// The local program.
async function localSale() {
  const dataDir = tempDir('zelmora-bench-local-');
  const server = await startServe(dataDir);
  const call = (name, args = []) => ipc(server.origin, name, args);
  try {
    await call('completeSetup', [{ opticaNombre: 'Óptica Banco', sucursalNombre: 'Centro', withDemo: true }]);
    const sucursalId = (await call('listSucursales'))[0].id;
    const [cliente] = await call('searchClientes', ['Quispe', 1]);
    const [frame] = await call('searchItems', [{ q: 'M-RB-2140', sucursalId }]);
    await call('postMovement', [{ itemId: frame.id, tipo: 'ingreso', cantidad: ROUNDS + 10, sucursalId }]);
    const input = { clienteId: cliente.id, sucursalId, items: [{ itemId: frame.id, cantidad: 1 }],
                    lunas: { tipo_foco: 'Monofocal', precio: 180 } };
    return await timedSales(() => call('createGafa', [input]));
  } finally {
    await server.stop();
    rmSync(dataDir, { recursive: true, force: true });
  }
}

// The service on a throwaway cluster.
async function hubSale() {
  const state = tempDir('zelmora-bench-pg-');
  execFileSync(path.join(root, 'scripts', 'pg-cluster'), ['start', state], { stdio: 'ignore' });
  const url = readFileSync(path.join(state, 'url'), 'utf8').trim();
  const env = { ...process.env, ZELMORA_HUB_DATABASE: url };
  let hub;
  try {
    execFileSync(zelmoraBinary(), ['hub', 'migrate'], { env, stdio: 'ignore' });
    execFileSync(zelmoraBinary(), ['hub', 'account', 'add', 'banco@sol.pe'], { env, input: 'clave-banco-1\n', stdio: ['pipe', 'ignore', 'ignore'] });
    const port = 20000 + Math.floor(Math.random() * 30000);
    hub = spawn(zelmoraBinary(), ['hub', 'serve', '--listen', `127.0.0.1:${port}`], { env, stdio: 'ignore' });
    const base = `http://127.0.0.1:${port}`;
    for (let i = 0; i < 100; i++) {
      try { if ((await fetch(`${base}/health`)).ok) break; } catch { /* not up yet */ }
      await new Promise((r) => setTimeout(r, 100));
    }
    let headers = { 'Content-Type': 'application/json' };
    const send = async (method, p, body) => {
      const r = await fetch(base + p, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
      const answer = await r.json();
      if (!r.ok) throw new Error(`${method} ${p}: ${r.status} ${answer.error}`);
      return answer.data;
    };
    const { token } = await send('POST', '/auth/login', { email: 'banco@sol.pe', password: 'clave-banco-1' });
    headers = { ...headers, Authorization: `Bearer ${token}` };
    const { optica, sucursal } = await send('POST', '/opticas', { nombre: 'Óptica Banco', sucursalNombre: 'Centro', withDemo: true });
    headers = { ...headers, 'X-Optica-Id': optica.id, 'X-Sucursal-Id': sucursal.id };
    const [cliente] = await send('GET', '/clientes?q=Quispe&limit=1');
    const [frame] = await send('GET', '/items?q=M-RB-2140');
    await send('POST', '/movements', { itemId: frame.id, tipo: 'ingreso', cantidad: ROUNDS + 10 });
    const input = { clienteId: cliente.id, items: [{ itemId: frame.id, cantidad: 1 }],
                    lunas: { tipo_foco: 'Monofocal', precio: 180 } };
    return await timedSales(() => send('POST', '/gafas', input));
  } finally {
    if (hub) hub.kill('SIGTERM');
    execFileSync(path.join(root, 'scripts', 'pg-cluster'), ['stop', state], { stdio: 'ignore' });
  }
}

const local = await localSale();
const service = await hubSale();
console.log(`sale, local zelmora serve: ${local.toFixed(2)} ms (median of ${ROUNDS})`);
console.log(`sale, multi-shop service: ${service.toFixed(2)} ms (median of ${ROUNDS})`);
console.log(`ratio: ${(service / local).toFixed(2)}x (goal <= 3x)`);
