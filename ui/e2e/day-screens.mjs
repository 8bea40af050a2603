// Screenshots of a shop's day for a person to look at (not a test): the activity feed
// after a counter's day, the ledger with a sale's stock-out (no undo, a link to its
// sale) and the undo question, the stock, sales and patients lists with their totals, a
// sale found without its accents, in the three themes,
// into ui/e2e-screens/. Usage: node e2e/day-screens.mjs (needs the built `zelmora`).
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { session, completeSetup, ipc, screenshotsDir } from './harness.mjs';

const THEMES = [['liso', 'Liso'], ['clasico', 'Clásico'], ['noche', 'Noche']];

const s = await session();
try {
  mkdirSync(screenshotsDir, { recursive: true });
  const page = s.page;
  await page.setViewportSize({ width: 1280, height: 800 });
  const shot = (name) => page.screenshot({ path: path.join(screenshotsDir, `${name}.png`) });
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page, { optica: 'Óptica Visión Total', sucursal: 'Miraflores' });
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();

  // A counter's day through the operations.
  const o = s.origin;
  await ipc(o, 'setAllowUndo', [true]);
  const frames = await ipc(o, 'searchItems', [{ plantillas: ['montura'], limit: 5, stocked: true }]);
  const ana = await ipc(o, 'createCliente', ['Ana', 'Chávez Ñahui', '987654321', null, null, null]);
  await ipc(o, 'updateCliente', [ana.id, { telefono: '987654322' }]);
  const sale = await ipc(o, 'createGafa', [{ clienteId: ana.id, items: [{ itemId: frames[0].id, cantidad: 1 }], lunas: { tipo_foco: 'Monofocal', precio: 180 }, cobro: { monto: 100, medio: 'yape' } }]);
  await ipc(o, 'createCobro', [sale.id, { monto: 50, medio: 'efectivo' }]);
  const order = await ipc(o, 'createEncargo', ['0042', null, sale.id]);
  for (let i = 0; i < 3; i += 1) await ipc(o, 'advanceEncargo', [order.id]);
  const proveedores = await ipc(o, 'listProveedores', []);
  const entry = await ipc(o, 'postMovement', [{ itemId: frames[1].id, tipo: 'ingreso', cantidad: 3, proveedorId: proveedores[0].id }]);
  await ipc(o, 'postInventarioAjustes', [[{ itemId: frames[1].id, counted: 9 }]]);
  await ipc(o, 'undoMovement', [entry]);
  await ipc(o, 'setOpticaTelefono', ['014445555']);

  for (const [id, label] of THEMES) {
    await page.goto(`${o}/cuenta/apariencia`);
    await page.getByRole('button', { name: new RegExp(label) }).click();
    await page.waitForTimeout(150);
    await page.goto(`${o}/cuenta/actividad`);
    await page.getByText('Registró una venta').first().waitFor();
    await shot(`${id}-actividad-dia`);
    await page.goto(`${o}/movimientos`);
    await page.getByRole('link', { name: 'Ver venta' }).first().waitFor();
    await shot(`${id}-movimientos-salida-venta`);
    await page.getByRole('button', { name: 'Deshacer' }).first().click();
    await page.getByRole('dialog', { name: 'Deshacer el movimiento' }).waitFor();
    await shot(`${id}-movimientos-pregunta`);
    await page.keyboard.press('Escape');
    await page.goto(`${o}/inventario`);
    await page.getByText(/\d+ artículos$/).first().waitFor();
    await shot(`${id}-inventario-total`);
    await page.goto(`${o}/ventas`);
    await page.getByText(/^\d+ ventas?$/).first().waitFor();
    await shot(`${id}-ventas-total`);
    await page.getByLabel('Buscar ventas').fill('chavez nahui');
    await page.locator('.ventas .sale-row').filter({ hasText: 'Chávez' }).first().waitFor();
    await page.waitForFunction(() => [...document.querySelectorAll('.ventas .sale-row')].every((r) => r.textContent.includes('Chávez')));
    await shot(`${id}-ventas-busca-sin-acentos`);
    await page.getByLabel('Buscar ventas').fill('');
    await page.goto(`${o}/clientes`);
    await page.getByText(/^\d+ clientes?$/).first().waitFor();
    await shot(`${id}-clientes-total`);
    await page.goto(`${o}/ventas`);
    await page.getByRole('button', { name: 'Nueva venta' }).click();
    await page.getByLabel('Buscar cliente existente').fill('chavez');
    await page.getByText('Chávez').first().waitFor();
    await shot(`${id}-venta-busca-sin-acentos`);
    await page.keyboard.press('Escape');
    await page.getByRole('dialog', { name: 'Descartar la venta' }).waitFor();
    await shot(`${id}-descartar-venta`);
    await page.getByRole('button', { name: 'Descartar' }).click();
  }
} finally {
  await s.close();
}
