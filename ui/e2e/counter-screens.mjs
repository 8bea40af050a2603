// Screenshots of the counter's screens on the demo shop into ui/e2e-screens/, for a
// person to look at (not a test). Usage: node e2e/counter-screens.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { completeSetup, screenshotsDir } from './harness.mjs';
import { counterSession, call } from './counter-harness.mjs';

const s = await counterSession();
try {
  mkdirSync(screenshotsDir, { recursive: true });
  const { page } = s;
  const shot = (name) => page.screenshot({ path: path.join(screenshotsDir, `counter-${name}.png`) });
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  await call(s, 'setAllowUndo', [true]);
  await call(s, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  await page.reload();
  await page.locator('.sale-row').first().waitFor();
  await shot('ventas');
  await page.getByRole('button', { name: 'Nueva venta' }).click();
  const d = page.getByRole('dialog', { name: 'Nueva venta' });
  await d.locator('.pick-btn').first().waitFor();
  await shot('nueva-cliente');
  await d.getByLabel('Buscar cliente existente').fill('Ana María Torres Vega');
  await d.getByText('Nadie coincide.').waitFor();
  await d.getByRole('button', { name: 'Registrar cliente nuevo' }).click();
  await shot('nueva-cliente-nuevo');
  await d.getByRole('button', { name: 'Continuar' }).click();
  await d.locator('.item-row').first().waitFor();
  await d.locator('.item-row').first().click();
  await d.getByLabel('Cobro').fill('100');
  await shot('nueva-montura');
  await d.getByRole('tab', { name: 'Graduación' }).click();
  await shot('nueva-graduacion');
  await d.getByRole('button', { name: 'Cerrar' }).click();
  await page.locator('.sale-row').first().click();
  const det = page.getByRole('dialog').first();
  await det.getByRole('tab', { name: 'Cobros' }).click();
  await shot('detalle-cobros');
  await det.getByRole('tab', { name: 'Lunas' }).click();
  await shot('detalle-lunas');
  await det.getByRole('button', { name: 'Cerrar' }).click();
  await page.getByRole('navigation', { name: 'Atención' }).getByRole('link', { name: 'Clientes' }).click();
  await page.locator('.cliente-row').first().waitFor();
  await shot('clientes');
  await page.locator('.cliente-row', { hasText: 'Quispe' }).click();
  await shot('ficha-datos');
  await page.getByRole('dialog').getByRole('tab', { name: 'Ventas' }).click();
  await page.locator('.sale-card').first().waitFor();
  await shot('ficha-ventas');
  await page.getByRole('dialog').getByRole('button', { name: 'Cerrar' }).click();
  await page.getByRole('button', { name: 'Nuevo cliente' }).click();
  await shot('nuevo-cliente');
  console.log(`Capturas en ${screenshotsDir}`);
} finally {
  await s.close();
}
