// Session for the counter's browser tests: `zelmora serve` on a fresh data folder and
// Chromium on a fresh profile. Normally the page is the one embedded in the executable. With ZELMORA_COUNTER_PAGE=<folder of a page
// build>, the page is served from that folder by a small front in this process and
// every /ipc/ call is passed to the real `zelmora serve` behind it (Host and Origin
// rewritten to the core's own), so a fresh page build can be checked against an
// existing executable without re-embedding it.
import http from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { rmSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startServe, launchBrowser, tempDir, TOKEN, ipc } from './harness.mjs';
import { startStaticSite, staticSiteDir, inPageCall, readOpfsShop, writeOpfsShop } from './static-site.mjs';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.svg': 'image/svg+xml', '.png': 'image/png', '.ico': 'image/x-icon' };

function startFront(pageDir, coreOrigin) {
  const core = new URL(coreOrigin);
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://front');
    if (url.pathname.startsWith('/ipc/')) {
      const chunks = [];
      for await (const c of req) chunks.push(c);
      const fwd = http.request(
        {
          host: core.hostname, port: core.port, path: url.pathname, method: req.method,
          headers: { 'Content-Type': 'application/json', Authorization: req.headers.authorization ?? '', Host: core.host, Origin: core.origin },
        },
        (answer) => {
          res.writeHead(answer.statusCode ?? 502, { 'Content-Type': answer.headers['content-type'] ?? 'application/json' });
          answer.pipe(res);
        },
      );
      fwd.on('error', () => {
        res.writeHead(502);
        res.end();
      });
      fwd.end(Buffer.concat(chunks));
      return;
    }
    let file = path.join(pageDir, path.normalize(url.pathname).replace(/^(\.\.[/\\])+/, ''));
    const isFile = await stat(file).then((s) => s.isFile(), () => false);
    if (!isFile) file = path.join(pageDir, 'index.html');
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
    res.end(await readFile(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const origin = `http://127.0.0.1:${server.address().port}`;
      resolve({ origin, close: () => new Promise((done) => server.close(() => done())) });
    });
  });
}

// With ZELMORA_E2E_SITE the page and its in-page core come from that static folder.
async function counterStaticSession(site) {
  const profileDir = tempDir('zelmora-e2e-profile-');
  const server = await startStaticSite(site);
  const browser = await launchBrowser(profileDir, server.origin);
  return {
    inPage: true,
    origin: server.origin,
    url: server.url,
    page: browser.page,
    foreign: browser.foreign,
    async close() {
      await browser.context.close().catch(() => {});
      await server.stop();
      rmSync(profileDir, { recursive: true, force: true });
    },
  };
}

export async function counterSession() {
  const site = staticSiteDir();
  if (site) return counterStaticSession(site);
  const pageDir = process.env.ZELMORA_COUNTER_PAGE;
  const dataDir = tempDir('zelmora-e2e-data-');
  const profileDir = tempDir('zelmora-e2e-profile-');
  const core = await startServe(dataDir);
  const front = pageDir ? await startFront(pageDir, core.origin) : null;
  const origin = front ? front.origin : core.origin;
  const browser = await launchBrowser(profileDir, origin);
  return {
    origin,
    coreOrigin: core.origin,
    url: `${origin}/?token=${TOKEN}`,
    page: browser.page,
    foreign: browser.foreign,
    dataDir,
    async close() {
      await browser.context.close().catch(() => {});
      await front?.close();
      await core.stop();
      rmSync(dataDir, { recursive: true, force: true });
      rmSync(profileDir, { recursive: true, force: true });
    },
  };
}

export function call(s, name, args = [], ctx = {}) {
  return s.inPage ? inPageCall(s.page, name, args, ctx) : ipc(s.coreOrigin, name, args, ctx);
}

// Plants a patient record as an older version of the program could have stored it
// (a document the current rules refuse), straight into the shop's database file, or
// into the in-page core's shop file on OPFS (the caller then loads a page anew).
export async function plantStoredDni(s, clienteId, dni) {
  const script = 'import sqlite3,sys\nc=sqlite3.connect(sys.argv[1],timeout=10)\nc.execute("UPDATE clientes SET dni=? WHERE id=?",(sys.argv[3],sys.argv[2]))\nc.commit()';
  if (!s.inPage) {
    execFileSync('python3', ['-c', script, path.join(s.dataDir, 'optica.db'), clienteId, dni]);
    return;
  }
  const dir = tempDir('zelmora-e2e-snapshot-');
  try {
    const file = path.join(dir, 'optica.db');
    writeFileSync(file, Buffer.from(await readOpfsShop(s.page, s.origin), 'base64'));
    execFileSync('python3', ['-c', script, file, clienteId, dni]);
    await writeOpfsShop(s.page, s.origin, readFileSync(file).toString('base64'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
