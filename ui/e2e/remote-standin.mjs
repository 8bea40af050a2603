// A small stand-in for the multi-shop service, on 127.0.0.1, for the browser tests of
// the remote mode: sign-in, two ópticas with one branch each, sign-out, and empty lists
// for every other read. It records each request (method, path, the headers the client
// must send) so a test can check what reached the service.
import http from 'node:http';

export const STANDIN_EMAIL = 'dueno@sol.pe';
export const STANDIN_PASSWORD = 'clave-de-prueba';
const TOKEN = 'sesion-1';

const optica = (id, nombre) => ({
  id, nombre, email: STANDIN_EMAIL, telefono: '', created_at: '2026-01-05T14:00:00.000Z', activo: 1,
  allow_undo: 0, allow_anular_cobro: 0, allow_precio_compra: 0, require_pin: 0,
});
const OPTICAS = [optica('op-sol', 'Óptica Sol'), optica('op-luna', 'Óptica Luna')];
const SUCURSALES = {
  'op-sol': [{ id: 'su-sol', nombre: 'Miraflores', created_at: '2026-01-05T14:00:00.000Z', activo: 1 }],
  'op-luna': [{ id: 'su-luna', nombre: 'Surco', created_at: '2026-01-05T14:00:00.000Z', activo: 1 }],
};
const OWNER = { id: 'st-1', nombre: 'Rosa', apellido: 'Quispe', dni: null, telefono: null, role: 'dueno', activo: 1, eliminado: 0, user_id: 'u-1', has_pin: false, created_at: '' };

// `refuse`: óptica ids whose branch list answers 403, to see a failed switch.
// `allowOrigin`: a page origin allowed to call it from a browser (preflights answered,
// Access-Control-Allow-Origin on every answer), as `zelmora hub serve --allow-origin`.
// `port` and `requests`: to start it again at the same address, adding to the same record.
export function startStandIn({ refuse = [], allowOrigin = null, port = 0, requests = [] } = {}) {
  const server = http.createServer((req, res) => {
    if (allowOrigin && req.headers.origin === allowOrigin) {
      res.setHeader('Access-Control-Allow-Origin', allowOrigin);
      res.setHeader('Vary', 'Origin');
      if (req.method === 'OPTIONS') {
        res.writeHead(204, {
          'Access-Control-Allow-Methods': 'GET, POST, PATCH, PUT, DELETE',
          'Access-Control-Allow-Headers': 'Authorization, Content-Type, X-Optica-Id, X-Sucursal-Id, X-Actor-Id, X-Actor-Pin, X-Elevation-Token, Idempotency-Key',
        });
        return res.end();
      }
    }
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      const url = new URL(req.url, 'http://standin');
      const optica = req.headers['x-optica-id'] ?? '';
      requests.push({
        method: req.method, path: url.pathname, authorization: req.headers.authorization ?? '', optica,
        origin: req.headers.origin ?? '',
      });
      const send = (status, payload) => {
        res.writeHead(status, { 'Content-Type': 'application/json' });
        res.end(payload === undefined ? '' : JSON.stringify(payload));
      };
      if (req.method === 'POST' && url.pathname === '/auth/login') {
        const input = JSON.parse(body || '{}');
        if (input.email !== STANDIN_EMAIL || input.password !== STANDIN_PASSWORD) return send(401, { error: 'Correo o contraseña incorrectos' });
        return send(200, { data: { token: TOKEN } });
      }
      if (req.headers.authorization !== `Bearer ${TOKEN}`) return send(401, { error: 'Sesión vencida' });
      if (req.method === 'POST' && url.pathname === '/auth/logout') {
        res.writeHead(204);
        return res.end();
      }
      if (req.method !== 'GET') return send(404, { error: 'No disponible en el servicio de prueba' });
      if (url.pathname === '/me') {
        return send(200, {
          data: {
            user: { id: 'u-1', email: STANDIN_EMAIL, nombre: 'Rosa Quispe' },
            client: { id: 'cl-1', nombre: 'Rosa Quispe' },
            opticas: OPTICAS,
            activeOpticaId: optica || null,
            needsPinSetup: false,
            elevated: true,
            capabilities: [],
          },
        });
      }
      if (url.pathname === '/sucursales') {
        if (refuse.includes(optica)) return send(403, { error: 'Sin acceso a esta óptica' });
        return send(200, { data: SUCURSALES[optica] ?? [] });
      }
      if (url.pathname === '/staff') return send(200, { data: [OWNER] });
      return send(200, { data: [] });
    });
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        requests,
        // Open keep-alive connections are cut too, as when the service goes away.
        close: () =>
          new Promise((done) => {
            server.close(() => done());
            server.closeAllConnections();
          }),
      });
    });
  });
}
