// Screenshots of numbered notes on the demo shop into ui/e2e-screens/, for a person to
// look at (not a test): the sales list with each sale's number, the sale note's print
// view with the number, the óptica's RUC and the branch's address and phone, and the
// settings where they are typed, in the three themes. Usage: node e2e/notes-screens.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { completeSetup, screenshotsDir } from './harness.mjs';
import { counterSession, call } from './counter-harness.mjs';

const THEMES = [['liso', 'Liso'], ['clasico', 'Clásico'], ['noche', 'Noche']];

const s = await counterSession();
try {
  mkdirSync(screenshotsDir, { recursive: true });
  const { page } = s;
  const shot = (name) => page.screenshot({ path: path.join(screenshotsDir, `notes-${name}.png`) });
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  await call(s, 'setOpticaTelefono', ['987654321']);
  await call(s, 'setOpticaRuc', ['20100070970']);
  const [centro] = await call(s, 'listSucursales');
  await call(s, 'updateSucursalContacto', [centro.id, { direccion: 'Av. Larco 345, Miraflores', telefono: '012345678' }]);
  await call(s, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  const [first] = await call(s, 'searchHistorial', [null, { limit: 1 }]);
  for (const [id, label] of THEMES) {
    await page.goto(`${s.origin}/cuenta/apariencia`);
    await page.getByRole('button', { name: new RegExp(label) }).click();
    await page.waitForTimeout(150);
    await page.goto(`${s.origin}/ventas`);
    await page.locator('.sale-row').first().waitFor();
    await shot(`${id}-ventas`);
    await page.goto(`${s.origin}/ventas?gafa=${first.gafa.id}`);
    const detail = page.getByRole('dialog').first();
    await detail.getByRole('button', { name: 'Imprimir' }).waitFor();
    await shot(`${id}-detalle`);
    await page.evaluate(() => {
      window.print = () => {};
    });
    await detail.getByRole('button', { name: 'Imprimir' }).click();
    await page.getByRole('dialog', { name: 'Imprimir nota de venta' }).waitFor();
    await shot(`${id}-nota`);
    await page.goto(`${s.origin}/cuenta/opticas`);
    await page.getByLabel('RUC').waitFor();
    await shot(`${id}-optica`);
  }
  console.log(`Capturas en ${screenshotsDir}`);
} finally {
  await s.close();
}
