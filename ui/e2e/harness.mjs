// Starts `zelmora serve` on a fresh data folder and Debian's Chromium on a fresh
// profile, and watches that no request of the page leaves the host.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startStaticSite, staticSiteDir } from './static-site.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');

export function zelmoraBinary() {
  const candidates = [process.env.ZELMORA_BIN, path.join(repo, 'build', 'host', 'zelmora')].filter(Boolean);
  const found = candidates.find((p) => existsSync(p));
  if (!found) {
    throw new Error(`No se encontró el ejecutable zelmora (buscado en: ${candidates.join(', ')}). Compila el proyecto o define ZELMORA_BIN.`);
  }
  return found;
}

export function tempDir(prefix) {
  return mkdtempSync(path.join(tmpdir(), prefix));
}

export const TOKEN = 'e2e-token-0123456789';
const mockStates = new Map();

// Runs the server until stop(); resolves once it printed its address line. `extraArgs`
// go after the usual ones (e.g. --remote-url for the multi-shop mode).
export function startServe(dataDir, extraArgs = []) {
  const bin = zelmoraBinary();
  const child = spawn(bin, ['serve', '--port', '0', '--data-dir', dataDir, '--token', TOKEN, ...extraArgs], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGTERM');
      reject(new Error(`zelmora serve no imprimió su dirección a tiempo. Salida:\n${output}`));
    }, 60_000);
    const onData = (chunk) => {
      output += chunk.toString();
      const m = /Zelmora: (http:\/\/127\.0\.0\.1:(\d+))\/\?token=(\S+)/.exec(output);
      if (m) {
        clearTimeout(timer);
        resolve({
          origin: m[1],
          url: `${m[1]}/?token=${m[3]}`,
          stop: () =>
            new Promise((done) => {
              if (child.exitCode !== null) return done();
              child.once('exit', () => done());
              child.kill('SIGTERM');
            }),
        });
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`zelmora serve terminó (código ${code}) antes de estar listo. Salida:\n${output}`));
    });
  });
}

// Calls one operation the way the page does.
export async function ipc(origin, name, args = [], ctx = {}) {
  if (name === 'setRequirePin' && mockStates.has(origin)) {
    mockStates.get(origin).requirePin = !!args[0];
    return null;
  }
  const res = await fetch(`${origin}/ipc/${name}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${TOKEN}` },
    body: JSON.stringify({ args, ctx }),
  });
  const answer = await res.json();
  if (answer.error) throw new Error(`${name}: ${answer.error.message}`);
  return answer.data;
}

// Fails clearly when the core has no operation table yet.
export async function assertCoreReady(origin) {
  const res = await fetch(`${origin}/ipc/boot.decide`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${TOKEN}` },
    body: JSON.stringify({ args: [], ctx: {} }),
  });
  const text = await res.text();
  if (text.includes('Servicio no disponible')) {
    throw new Error('El núcleo responde "Servicio no disponible": la tabla de operaciones todavía no está conectada.');
  }
}

export async function launchBrowser(profileDir, origin) {
  const context = await chromium.launchPersistentContext(profileDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1280, height: 800 },
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
    ],
  });
  const foreign = [];
  const consoleErrors = [];
  context.on('request', (req) => {
    const url = req.url();
    if (!url.startsWith(origin) && !url.startsWith('data:') && !url.startsWith('blob:') && !url.startsWith('about:')) foreign.push(url);
  });
  context.on('page', (p) => p.on('console', (m) => m.type() === 'error' && consoleErrors.push(m.text())));
  const page = context.pages()[0] ?? (await context.newPage());
  page.on('console', (m) => m.type() === 'error' && consoleErrors.push(m.text()));
  return { context, page, foreign, consoleErrors };
}

// One fresh server and browser per test; everything is removed afterwards.
// With ZELMORA_E2E_SITE=<folder built by make web> the server is a plain static file
// server of that folder and the shop lives in the browser profile (the in-page core).
export async function session({ mock } = {}) {
  const site = mock ? null : staticSiteDir();
  if (site) return staticSession(site);
  // ZELMORA_E2E_MOCK=1 runs a test over the in-memory stand-in, to check the test
  // itself while the executable is being built; the real runs never set it.
  if (!mock && process.env.ZELMORA_E2E_MOCK) mock = { kind: 'setup' };
  const dataDir = tempDir('zelmora-e2e-data-');
  const profileDir = tempDir('zelmora-e2e-profile-');
  let server = mock ? await (await import('./mock-core.mjs')).startMockCore(mock) : await startServe(dataDir);
  if (!mock) await assertCoreReady(server.origin);
  else mockStates.set(server.origin, server.state);
  let browser = await launchBrowser(profileDir, server.origin);
  return {
    get origin() { return server.origin; },
    get url() { return server.url; },
    get mockState() { return server.state; },
    get page() { return browser.page; },
    get foreign() { return browser.foreign; },
    get consoleErrors() { return browser.consoleErrors; },
    // Stops server and browser and starts both again on the same folders.
    async restart() {
      const before = browser.foreign;
      await browser.context.close();
      await server.stop();
      server = await startServe(dataDir);
      browser = await launchBrowser(profileDir, server.origin);
      browser.foreign.push(...before);
    },
    async close() {
      await browser.context.close().catch(() => {});
      await server.stop();
      rmSync(dataDir, { recursive: true, force: true });
      rmSync(profileDir, { recursive: true, force: true });
    },
  };
}

async function staticSession(site) {
  const profileDir = tempDir('zelmora-e2e-profile-');
  let server = await startStaticSite(site);
  let browser = await launchBrowser(profileDir, server.origin);
  return {
    inPage: true,
    get origin() { return server.origin; },
    get url() { return server.url; },
    get page() { return browser.page; },
    get foreign() { return browser.foreign; },
    get consoleErrors() { return browser.consoleErrors; },
    // Closes the browser and the server and starts both again on the same profile and
    // the same address (the browser keeps a site's data per origin, port included).
    async restart() {
      const before = browser.foreign;
      const port = Number(new URL(server.origin).port);
      await browser.context.close();
      await server.stop();
      server = await startStaticSite(site, port);
      browser = await launchBrowser(profileDir, server.origin);
      browser.foreign.push(...before);
    },
    async close() {
      await browser.context.close().catch(() => {});
      await server.stop();
      rmSync(profileDir, { recursive: true, force: true });
    },
  };
}

export const screenshotsDir = path.join(here, '..', 'e2e-screens');

export async function completeSetup(page, { dueno = 'Rosa Quispe', optica = 'Óptica Sol', sucursal = 'Centro', demo = true } = {}) {
  // The person's name is asked on this computer's own shop only.
  const name = page.getByLabel('Tu nombre');
  if (await name.count()) await name.fill(dueno);
  await page.getByLabel('Nombre de la óptica').fill(optica);
  await page.getByLabel('Primera sucursal').fill(sucursal);
  if (!demo) await page.getByLabel('Incluir datos de ejemplo (monturas, lentes, contactos)').uncheck();
  await page.getByRole('button', { name: 'Empezar' }).click();
}

// The multi-shop sign-in and sign-out as a person does them.
export async function signIn(page, email, password) {
  await page.getByRole('heading', { name: 'Iniciar sesión' }).waitFor();
  await page.getByLabel('Correo').fill(email);
  await page.getByLabel('Contraseña').fill(password);
  await page.getByRole('button', { name: 'Entrar' }).click();
}

// From any screen of the running program: "Cuenta", "Cerrar sesión"; ends on the sign-in.
export async function signOut(page) {
  await page.getByRole('button', { name: 'Cuenta' }).click();
  await page.getByRole('heading', { level: 1, name: 'Cuenta' }).waitFor();
  await page.getByRole('button', { name: 'Cerrar sesión' }).click();
  await page.getByRole('heading', { name: 'Iniciar sesión' }).waitFor();
}
