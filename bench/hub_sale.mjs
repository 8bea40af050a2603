// A sale through the multi-shop service against the same sale through the local
// `zelmora serve`, both on loopback: one createGafa (frame from stock, lens details, no
// payment) on the demo shop, median of ROUNDS after a warm-up, three ways:
//   - the page's call to `zelmora serve` on its own shop file (the local program);
//   - the same call to `zelmora serve --remote-url <service>` (the program in multi-shop
//     mode: the page's call, the program's client, the service);
//   - the service's own request, straight from a client (node's fetch, keep-alive).
// Goal: the sale through the service at most 3x the local one.
// Not a test: the figures depend on the machine. Needs the executable and Debian's
// PostgreSQL server (a throwaway cluster is started and stopped here).
// Usage: node bench/hub_sale.mjs   (ZELMORA_BIN); run under the heavy-work lock.
import { rmSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const e2e = path.join(here, '..', 'ui', 'e2e');
const { startServe, tempDir, ipc } = await import(path.join(e2e, 'harness.mjs'));
const { startHub, startServiceDatabase } = await import(path.join(e2e, 'hub-service.mjs'));
const ROUNDS = 50;
const EMAIL = 'banco@sol.pe';
const PASSWORD = 'clave-banco-1';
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

// The sale through a program (`zelmora serve`, local or in multi-shop mode).
async function programSale(extraArgs, signIn) {
  const dataDir = tempDir('zelmora-bench-serve-');
  const server = await startServe(dataDir, extraArgs);
  const call = (name, args = []) => ipc(server.origin, name, args);
  try {
    if (signIn) {
      await call('backend.useRemote');
      await call('login', [EMAIL, PASSWORD]);
    }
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

// The service's own request, straight.
async function directSale(base) {
  let headers = { 'Content-Type': 'application/json' };
  const send = async (method, p, body) => {
    const r = await fetch(base + p, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const answer = await r.json();
    if (!r.ok) throw new Error(`${method} ${p}: ${r.status} ${answer.error}`);
    return answer.data;
  };
  const { token } = await send('POST', '/auth/login', { email: EMAIL, password: PASSWORD });
  headers = { ...headers, Authorization: `Bearer ${token}` };
  const { optica, sucursal } = await send('POST', '/opticas', { nombre: 'Óptica Directa', sucursalNombre: 'Centro', withDemo: true });
  headers = { ...headers, 'X-Optica-Id': optica.id, 'X-Sucursal-Id': sucursal.id };
  const [cliente] = await send('GET', '/clientes?q=Quispe&limit=1');
  const [frame] = await send('GET', '/items?q=M-RB-2140');
  await send('POST', '/movements', { itemId: frame.id, tipo: 'ingreso', cantidad: ROUNDS + 10 });
  const input = { clienteId: cliente.id, items: [{ itemId: frame.id, cantidad: 1 }],
                  lunas: { tipo_foco: 'Monofocal', precio: 180 } };
  return timedSales(() => send('POST', '/gafas', input));
}

const database = startServiceDatabase({ email: EMAIL, password: PASSWORD });
if (!database) {
  console.log('PostgreSQL is not installed: nothing to measure');
  process.exit(0);
}
let hub = null;
try {
  hub = await startHub(database.url);
  const local = await programSale([], false);
  const remote = await programSale(['--remote-url', hub.url], true);
  const direct = await directSale(hub.url);
  console.log(`sale, local zelmora serve: ${local.toFixed(2)} ms (median of ${ROUNDS})`);
  console.log(`sale, zelmora serve in multi-shop mode: ${remote.toFixed(2)} ms; ratio ${(remote / local).toFixed(2)}x (goal <= 3x)`);
  console.log(`sale, the service's request alone: ${direct.toFixed(2)} ms; ratio ${(direct / local).toFixed(2)}x`);
} finally {
  await hub?.stop();
  database.stop();
}
