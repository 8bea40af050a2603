// A plain static file server for the in-page program's browser tests: it serves the
// folder `make web` builds (build-web/site/) and nothing else, as any web host would
// (unknown paths get index.html so deep links load the page; /ipc/ has no host
// behind it and answers 405). No core process runs beside it.
import http from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.json': 'application/json', '.wasm': 'application/wasm', '.woff2': 'font/woff2', '.woff': 'font/woff',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.ico': 'image/x-icon',
};

// `remoteUrl` (text, or a function giving it at each request): served as the site's
// setting engine/config.json in place of the built one, as a host pointing the page at
// a multi-shop service would edit it. `unknown: '404.html'`: unknown paths get that
// file with status 404, as hosts without a fallback to index.html answer.
export function startStaticSite(dir, port = 0, { remoteUrl, unknown } = {}) {
  const root = path.resolve(dir);
  const server = http.createServer(async (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' });
      res.end();
      return;
    }
    const url = new URL(req.url, 'http://site');
    if (remoteUrl !== undefined && url.pathname === '/engine/config.json') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ remoteUrl: typeof remoteUrl === 'function' ? remoteUrl() : remoteUrl }));
      return;
    }
    let file = path.join(root, path.normalize(decodeURIComponent(url.pathname)));
    if (!file.startsWith(root)) file = path.join(root, 'index.html');
    const isFile = await stat(file).then((s) => s.isFile(), () => false);
    if (!isFile) {
      if (path.extname(url.pathname)) {
        res.writeHead(404);
        res.end();
        return;
      }
      if (unknown) {
        res.writeHead(404, { 'Content-Type': TYPES['.html'] });
        res.end(req.method === 'HEAD' ? undefined : await readFile(path.join(root, unknown)));
        return;
      }
      file = path.join(root, 'index.html');
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
    res.end(req.method === 'HEAD' ? undefined : await readFile(file));
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      const origin = `http://127.0.0.1:${server.address().port}`;
      resolve({ origin, url: `${origin}/`, stop: () => new Promise((done) => server.close(() => done())) });
    });
  });
}

// The site folder of the in-page runs (ZELMORA_E2E_SITE), or null for runs against a host.
export function staticSiteDir() {
  return process.env.ZELMORA_E2E_SITE || null;
}

// One operation through the page's own in-page core, unwrapped as ipc() does.
export async function inPageCall(page, name, args = [], ctx = {}) {
  const answer = await page.evaluate(
    async ([n, a, c]) => {
      for (let i = 0; i < 200 && !globalThis.zelmoraInPage; i++) await new Promise((r) => setTimeout(r, 25));
      return globalThis.zelmoraInPage.call(n, a, c);
    },
    [name, args, ctx],
  );
  if (answer.error) throw new Error(`${name}: ${answer.error.message}`);
  return answer.data ?? null;
}

// The stored snapshot: read or replaced inside the page (IndexedDB "zelmora", store "kv").
export function readStoredSnapshot(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('zelmora', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('kv');
        open.onsuccess = () => {
          const get = open.result.transaction('kv').objectStore('kv').get('optica_browser_db_v2');
          get.onsuccess = () => {
            open.result.close();
            resolve(get.result ?? null);
          };
          get.onerror = () => reject(get.error);
        };
        open.onerror = () => reject(open.error);
      }),
  );
}

export function writeStoredSnapshot(page, text) {
  return page.evaluate(
    (value) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('zelmora', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('kv');
        open.onsuccess = () => {
          const tx = open.result.transaction('kv', 'readwrite');
          tx.objectStore('kv').put(value, 'optica_browser_db_v2');
          tx.oncomplete = () => {
            open.result.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
        open.onerror = () => reject(open.error);
      }),
    text,
  );
}

// The shop file on OPFS (the page without install where the browser has OPFS), read or
// replaced from a page of the site that runs no program (engine/config.json), so no
// worker holds the file's access handle; the caller loads a page of the program anew.
// Base64 in and out.
const onOpfsFile = (page, origin, work, arg) =>
  page.goto(`${origin}/engine/config.json`).then(() =>
    page.evaluate(
      async ([source, value]) => {
        const run = new Function('value', `return (${source})(value)`);
        // The closed program's worker lets go of the file within moments.
        for (let i = 0; ; i++) {
          try {
            return await run(value);
          } catch (error) {
            if (i >= 50 || error?.name !== 'NoModificationAllowedError') throw error;
            await new Promise((r) => setTimeout(r, 100));
          }
        }
      },
      [work.toString(), arg],
    ),
  );

export function readOpfsShop(page, origin) {
  return onOpfsFile(page, origin, async () => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('zelmora');
    const bytes = new Uint8Array(await (await (await folder.getFileHandle('optica.db')).getFile()).arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  });
}

export function writeOpfsShop(page, origin, base64) {
  return onOpfsFile(page, origin, async (value) => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('zelmora');
    const writable = await (await folder.getFileHandle('optica.db')).createWritable();
    await writable.write(Uint8Array.from(atob(value), (c) => c.charCodeAt(0)));
    await writable.close();
  }, base64);
}
