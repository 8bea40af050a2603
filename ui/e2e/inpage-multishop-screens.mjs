// Screenshots of the multi-shop mode of the program with nothing installed, in the three
// themes, into ui/e2e-screens/ (not a test): the sign-in, the óptica pick and the sales
// page with the offline banner, the page served from build-web/site (ZELMORA_E2E_SITE)
// against the stand-in service. Usage: ZELMORA_E2E_SITE=../build-web/site node e2e/inpage-multishop-screens.mjs
import { mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { launchBrowser, tempDir, screenshotsDir } from './harness.mjs';
import { startStaticSite, staticSiteDir } from './static-site.mjs';
import { startStandIn, STANDIN_EMAIL, STANDIN_PASSWORD } from './remote-standin.mjs';

const site = staticSiteDir();
if (!site) throw new Error('ZELMORA_E2E_SITE: the folder make web built');
mkdirSync(screenshotsDir, { recursive: true });
for (const theme of ['liso', 'clasico', 'noche']) {
  let service = null;
  const server = await startStaticSite(site, 0, { remoteUrl: () => service.url });
  service = await startStandIn({ allowOrigin: server.origin });
  const profileDir = tempDir('zelmora-screens-profile-');
  const browser = await launchBrowser(profileDir, server.origin);
  const { page } = browser;
  const shot = (name) => page.screenshot({ path: path.join(screenshotsDir, `${theme}-enpagina-${name}.png`) });
  try {
    await page.goto(server.url);
    await page.evaluate((t) => {
      localStorage.setItem('optica_theme', t);
      localStorage.setItem('zelmora_theme', t);
    }, theme);
    await page.reload();
    await page.getByRole('heading', { name: 'Iniciar sesión' }).waitFor();
    await page.getByLabel('Correo').fill(STANDIN_EMAIL);
    await page.getByLabel('Contraseña').fill(STANDIN_PASSWORD);
    await shot('login');
    await page.getByRole('button', { name: 'Entrar' }).click();
    await page.getByRole('heading', { name: 'Elige óptica' }).waitFor();
    await shot('elige-optica');
    await page.getByRole('button', { name: 'Óptica Sol' }).click();
    await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
    await service.close();
    await page.reload();
    await page.getByRole('status').filter({ hasText: 'Sin conexión' }).waitFor();
    await page.waitForTimeout(300);
    await shot('sin-conexion');
  } finally {
    await browser.context.close();
    await server.stop();
    await service.close().catch(() => {});
    rmSync(profileDir, { recursive: true, force: true });
  }
}
console.log(`Capturas en ${screenshotsDir}`);
