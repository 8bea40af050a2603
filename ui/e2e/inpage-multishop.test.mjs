// The multi-shop mode of the program with nothing installed: the page from a plain
// static file server (ZELMORA_E2E_SITE), its core in the browser, the service at
// another origin, reached with the browser's own HTTP.
// Against a stand-in service: sign-in, the óptica pick, a refused switch with the
// service's reason, the offline banner while the service is gone (the cached reads),
// sign-out. Against the real `zelmora hub serve --allow-origin` on a throwaway
// PostgreSQL cluster (ZELMORA_TEST_PG_URL; scripts/test-web starts one): sign-in, a
// new óptica through the set-up wizard, its branch, a patient registered through the
// screens and found again on the service, sign-out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { completeSetup, launchBrowser, tempDir, signIn, signOut } from './harness.mjs';
import { serviceDatabaseIn, startHub } from './hub-service.mjs';
import { startStaticSite, staticSiteDir } from './static-site.mjs';
import { startStandIn, STANDIN_EMAIL, STANDIN_PASSWORD } from './remote-standin.mjs';

const site = staticSiteDir();
const pgUrl = process.env.ZELMORA_TEST_PG_URL || null;

const h1 = (page, name) => page.getByRole('heading', { level: 1, name }).waitFor();

// A static site whose setting points at `remoteUrl()`, and a browser on it.
async function pageOn(remoteUrl) {
  const profileDir = tempDir('zelmora-e2e-profile-');
  const server = await startStaticSite(site, 0, { remoteUrl });
  const browser = await launchBrowser(profileDir, server.origin);
  return {
    server,
    browser,
    close: async () => {
      await browser.context.close().catch(() => {});
      await server.stop();
      rmSync(profileDir, { recursive: true, force: true });
    },
  };
}

test('multi-shop in the page against a stand-in: pick, refusal, offline, sign-out', { skip: !site && 'needs ZELMORA_E2E_SITE' }, async () => {
  let service = null;
  const on = await pageOn(() => service.url);
  const requests = [];
  service = await startStandIn({ refuse: ['op-luna'], allowOrigin: on.server.origin, requests });
  const port = Number(new URL(service.url).port);
  try {
    const { page } = on.browser;
    await page.goto(on.server.url);
    await signIn(page, STANDIN_EMAIL, STANDIN_PASSWORD);
    await page.getByRole('heading', { name: 'Elige óptica' }).waitFor();
    await page.getByRole('button', { name: 'Óptica Sol' }).click();
    await h1(page, 'Ventas');

    // The service's own refusal reaches the screen unchanged.
    await page.getByRole('button', { name: 'Óptica Sol, sucursal Miraflores' }).click();
    const menu = page.getByRole('menu', { name: 'Óptica y sucursal' });
    await menu.getByRole('menuitemradio', { name: 'Óptica Luna' }).click();
    await menu.getByRole('alert').filter({ hasText: 'Sin acceso a esta óptica' }).waitFor();
    await page.keyboard.press('Escape');
    // The client store lives in the page's storage, as before the core moved to a worker.
    assert.equal(await page.evaluate(() => localStorage.getItem('active_optica_id')), 'op-sol');
    const me = requests.filter((r) => r.path === '/me');
    assert.ok(me.length > 0);
    assert.ok(me.every((r) => r.authorization === 'Bearer sesion-1' && r.origin === on.server.origin), JSON.stringify(me));
    assert.ok(requests.some((r) => r.path === '/sucursales' && r.optica === 'op-sol'));

    // The service goes away: the start still opens the shop, from the cached reads.
    await service.close();
    await page.reload();
    await page.getByRole('status').filter({ hasText: 'Sin conexión — solo consulta (datos en caché)' }).waitFor();
    await h1(page, 'Ventas');

    service = await startStandIn({ refuse: ['op-luna'], allowOrigin: on.server.origin, port, requests });
    await page.reload();
    await h1(page, 'Ventas');
    assert.equal(await page.getByText('Sin conexión — solo consulta (datos en caché)').count(), 0);
    await signOut(page);
    const logout = requests.filter((r) => r.method === 'POST' && r.path === '/auth/logout');
    assert.equal(logout.length, 1);
    assert.equal(logout[0].authorization, 'Bearer sesion-1');
    assert.equal(await page.evaluate(() => localStorage.getItem('active_optica_id')), null);
  } finally {
    await on.close();
    await service.close();
  }
});

test('multi-shop in the page against zelmora hub serve --allow-origin', { skip: (!site && 'needs ZELMORA_E2E_SITE') || (!pgUrl && 'needs ZELMORA_TEST_PG_URL') }, async () => {
  let hub = null;
  const on = await pageOn(() => hub.url);
  const db = serviceDatabaseIn(pgUrl, { email: 'ana@sol.pe', password: 'clave-de-prueba-1', nombre: 'Ana' });
  try {
    hub = await startHub(db.url, ['--allow-origin', on.server.origin]);
    const { page } = on.browser;
    await page.goto(on.server.url);
    await signIn(page, 'ana@sol.pe', 'clave-de-prueba-1');
    // A new account has no óptica: the set-up wizard creates one on the service.
    await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
    await completeSetup(page, { optica: 'Óptica Sol', sucursal: 'Miraflores', demo: false });
    await page.getByRole('button', { name: 'Óptica Sol, sucursal Miraflores' }).waitFor();
    // A patient registered through the screens is stored on the service: a second read
    // by the page's own core finds it there.
    await page.getByRole('link', { name: 'Clientes' }).click();
    await h1(page, 'Clientes');
    await page.getByRole('button', { name: 'Nuevo cliente' }).click();
    const d = page.getByRole('dialog', { name: 'Nuevo cliente' });
    await d.getByLabel('Primer apellido').fill('García');
    await d.getByLabel('Nombre', { exact: true }).fill('Elena');
    await d.getByRole('button', { name: 'Guardar' }).click();
    // The first change on this computer asks who is at the counter.
    await page.getByRole('dialog', { name: 'Quién usa' }).getByRole('radio').first().click();
    await d.waitFor({ state: 'detached' });
    const found = await page.evaluate(() => globalThis.zelmoraInPage.call('searchClientes', ['garcía', 10], {}));
    assert.deepEqual(found.data.map((c) => `${c.nombre} ${c.apellido}`), ['Elena García']);
    await signOut(page);
    await page.reload();
    await page.getByRole('heading', { name: 'Iniciar sesión' }).waitFor();
  } finally {
    await on.close();
    await hub?.stop();
    db.drop();
  }
});
