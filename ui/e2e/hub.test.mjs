// The program in multi-shop mode against the real service: `zelmora hub serve` on a
// throwaway PostgreSQL cluster (Debian's server, started here and removed afterwards),
// `zelmora serve --remote-url` in front of Chromium. Sign in, set up the óptica with the
// sample data, a sale with its first payment, sign out and in again; then the service
// stops: the offline banner, and the lists already read are still shown.
// Skipped when the PostgreSQL server is not installed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { launchBrowser, startServe, tempDir, completeSetup, signIn, signOut } from './harness.mjs';
import { startHub, startServiceDatabase } from './hub-service.mjs';

const EMAIL = 'dueno@sol.pe';
const PASSWORD = 'clave-e2e-del-servicio';

let database = null;

before(() => {
  database = startServiceDatabase({ email: EMAIL, password: PASSWORD });
});

after(() => database?.stop());

const h1 = (page, name) => page.getByRole('heading', { level: 1, name }).waitFor();

test('the counter through the multi-shop service, signing out, and the service gone', async (t) => {
  if (!database) return t.skip('PostgreSQL no está instalado');
  const hub = await startHub(database.url);
  const dataDir = tempDir('zelmora-e2e-data-');
  const profileDir = tempDir('zelmora-e2e-profile-');
  const server = await startServe(dataDir, ['--remote-url', hub.url]);
  const browser = await launchBrowser(profileDir, server.origin);
  try {
    const { page } = browser;
    await page.goto(server.url);
    await signIn(page, EMAIL, PASSWORD);
    // A new account has no óptica yet: the set-up wizard creates it on the service.
    await completeSetup(page, { optica: 'Óptica Sol', sucursal: 'Centro' });
    await h1(page, 'Ventas');

    await page.getByRole('button', { name: 'Nueva venta' }).click();
    const d = page.getByRole('dialog', { name: 'Nueva venta' });
    await d.getByRole('radio', { name: 'Cliente nuevo' }).check();
    await d.getByLabel('Primer apellido').fill('García');
    await d.getByLabel('Nombre', { exact: true }).fill('Elena');
    await d.getByRole('button', { name: 'Continuar' }).click();
    await d.locator('.item-row', { hasText: 'Ray-Ban' }).click();
    await d.getByLabel('Cobro').fill('100');
    await d.getByLabel('Pagó S/ 100.00 por Yape').check();
    await d.getByRole('button', { name: 'Registrar venta · Yape S/ 100.00' }).click();
    // The first change on this computer asks who is at the counter (remembered after).
    await page.getByRole('dialog', { name: 'Quién usa' }).getByRole('radio').first().click();
    await page.getByText('Venta registrada · Elena García').waitFor();
    await d.waitFor({ state: 'detached' });
    const row = page.locator('.sale-row', { hasText: 'Elena García' });
    await row.getByText('Pendiente S/ 220.00').waitFor();

    // Sign out and in again: the sale is on the service, not in this program.
    await signOut(page);
    await signIn(page, EMAIL, PASSWORD);
    // Back where the person signed out, then to the counter.
    await h1(page, 'Cuenta');
    await page.getByRole('button', { name: 'Volver' }).click();
    await h1(page, 'Ventas');
    await row.getByText('Pendiente S/ 220.00').waitFor();

    // The service stops: what was read stays on screen behind the offline banner.
    assert.equal(await hub.stop(), 0, 'hub serve ends cleanly on SIGTERM');
    await page.reload();
    await h1(page, 'Ventas');
    await page.getByRole('status').filter({ hasText: 'Sin conexión — solo consulta (datos en caché)' }).waitFor();
    await row.getByText('Pendiente S/ 220.00').waitFor();
    assert.deepEqual(browser.foreign, []);
    assert.doesNotMatch(hub.output(), new RegExp(PASSWORD));
  } finally {
    await browser.context.close().catch(() => {});
    await server.stop();
    await hub.stop();
    rmSync(dataDir, { recursive: true, force: true });
    rmSync(profileDir, { recursive: true, force: true });
  }
});
