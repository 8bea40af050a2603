// A small stand-in for the core, for looking at the page before the executable is
// built: serves ui/dist and answers a handful of operations from memory. Not used by
// the tests, which always run against zelmora serve.
import http from 'node:http';
import { readFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const dist = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'dist');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.woff2': 'font/woff2', '.woff': 'font/woff' };

export function startMockCore({ requirePin = false, kind = 'setup' } = {}) {
  const store = new Map();
  const state = { kind, requirePin, ownerPin: '', elevated: false };
  const staff = [
    { id: 'local-dueno', nombre: 'Rosa', apellido: 'Quispe Huamán', role: 'dueno', activo: 1, eliminado: 0, has_pin: true, dni: null, telefono: null, user_id: null, created_at: '' },
    { id: 's2', nombre: 'Luis', apellido: 'Paz', role: 'vendedor', activo: 1, eliminado: 0, has_pin: true, dni: null, telefono: null, user_id: null, created_at: '' },
    { id: 's3', nombre: 'Carmen', apellido: 'Rojas', role: 'optometra', activo: 1, eliminado: 0, has_pin: true, dni: null, telefono: null, user_id: null, created_at: '' },
  ];
  const me = () => ({
    user: { id: 'local-user', email: 'local', nombre: 'Óptica Visión Total' },
    client: { id: 'local-client', nombre: 'Óptica Visión Total' },
    opticas: [{ id: 'local-optica', nombre: 'Óptica Visión Total', email: '', telefono: '', created_at: '', activo: 1, allow_undo: 1, allow_anular_cobro: 1, allow_precio_compra: 0, require_pin: state.requirePin ? 1 : 0 }],
    activeOpticaId: 'local-optica',
    needsPinSetup: state.requirePin && !state.ownerPin,
    elevated: !state.requirePin || state.elevated,
    capabilities: [],
  });
  const ops = {
    'store.get': ([k]) => store.get(k) ?? null,
    'store.set': ([k, v]) => void store.set(k, v),
    'store.remove': ([k]) => void store.delete(k),
    'boot.decide': () => ({ kind: state.kind === 'app' && state.requirePin && !state.ownerPin ? 'pin' : state.kind, requirePin: state.requirePin, remote: false, offline: false }),
    completeSetup: () => {
      state.kind = state.requirePin ? 'pin' : 'app';
      return { id: 'suc-1', nombre: 'Miraflores' };
    },
    setOwnPin: ([pin]) => {
      state.ownerPin = pin;
      state.kind = 'app';
      return null;
    },
    getMe: me,
    listSucursales: () => [{ id: 'suc-1', nombre: 'Miraflores', created_at: '', activo: 1 }, { id: 'suc-2', nombre: 'Centro', created_at: '', activo: 1 }],
    listStaff: () => staff,
    elevate: ([, pin]) => {
      if (pin !== state.ownerPin) throw { kind: 'ApiError', status: 401, message: 'PIN incorrecto' };
      state.elevated = true;
      return { token: 'tok', expiresAt: '' };
    },
    bloquear: () => {
      state.elevated = false;
      return null;
    },
  };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (req.method === 'POST' && url.pathname.startsWith('/ipc/')) {
      let body = '';
      req.on('data', (c) => (body += c));
      req.on('end', () => {
        const name = decodeURIComponent(url.pathname.slice(5));
        const { args = [] } = JSON.parse(body || '{}');
        let answer;
        try {
          if (!ops[name]) throw { kind: 'ServiceError', status: 404, message: `Operación desconocida: ${name}` };
          const data = ops[name](args);
          answer = { data: data === undefined ? null : data, offline: false, elevationRefreshed: false };
        } catch (e) {
          answer = { error: e, offline: false, elevationRefreshed: false };
        }
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify(answer));
      });
      return;
    }
    let file = path.join(dist, url.pathname);
    if (!file.startsWith(dist) || !existsSync(file) || url.pathname === '/') file = path.join(dist, 'index.html');
    if (!path.extname(file)) file = path.join(dist, 'index.html');
    try {
      const data = readFileSync(file);
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
      res.end(data);
    } catch {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end(readFileSync(path.join(dist, 'index.html')));
    }
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ origin: `http://127.0.0.1:${port}`, url: `http://127.0.0.1:${port}/?token=mock`, state, stop: () => new Promise((r) => server.close(() => r())) });
    }),
  );
}
