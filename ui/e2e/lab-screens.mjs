// Screenshots of the lab orders a shop follows, on the demo shop, into ui/e2e-screens/,
// for a person to look at (not a test): the list with laboratories, promised days, a
// late order marked, a ready one with its WhatsApp button and the costs shown to the
// owner; "Nuevo encargo" and "Editar encargo" with their fields; in the three themes.
// Usage: node e2e/lab-screens.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { completeSetup, screenshotsDir } from './harness.mjs';
import { counterSession, call } from './counter-harness.mjs';

const THEMES = [['liso', 'Liso'], ['clasico', 'Clásico'], ['noche', 'Noche']];

function localDay(offsetDays) {
  const d = new Date(Date.now() + offsetDays * 86400000);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

const s = await counterSession();
try {
  mkdirSync(screenshotsDir, { recursive: true });
  const { page } = s;
  const shot = (name) => page.screenshot({ path: path.join(screenshotsDir, `lab-${name}.png`) });
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  await call(s, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  await call(s, 'setAllowPrecioCompra', [true]);
  const [centro] = await call(s, 'listSucursales');
  await call(s, 'updateSucursalContacto', [centro.id, { direccion: 'Av. Larco 345, Miraflores', telefono: '012345678' }]);
  const labs = await call(s, 'listProveedores');
  const lab = labs[0];
  const otro = await call(s, 'createProveedor', ['Laboratorio Visión Norte', '987000111', null]);
  const sales = await call(s, 'searchHistorial', [null, { limit: 3 }]);
  // A mobile for the first patient (WhatsApp), a landline for the second.
  await call(s, 'updateCliente', [sales[0].cliente.id, { telefono: '987 654 321' }]);
  if (sales[1]) await call(s, 'updateCliente', [sales[1].cliente.id, { telefono: '(01) 425-1234' }]);
  const ready = await call(s, 'createEncargo', ['Antirreflejo blue · OD/OI', null, sales[0].gafa.id, { proveedor_id: lab.id, fecha_prometida: localDay(-1), costo: 85 }]);
  await call(s, 'advanceEncargo', [ready.id]);
  await call(s, 'advanceEncargo', [ready.id]);
  if (sales[1]) {
    const fijo = await call(s, 'createEncargo', ['Progresivo 1.67', 'Urgente', sales[1].gafa.id, { proveedor_id: otro.id, fecha_prometida: localDay(-3), costo: 140.5 }]);
    await call(s, 'advanceEncargo', [fijo.id]);
    await call(s, 'advanceEncargo', [fijo.id]);
  }
  await call(s, 'createEncargo', ['Bifocal fotocromático', null, null, { proveedor_id: lab.id, fecha_prometida: localDay(-4) }]);
  await call(s, 'createEncargo', ['Monofocal policarbonato', 'Niño', null, { proveedor_id: otro.id, fecha_prometida: localDay(3), costo: 45 }]);
  await call(s, 'createEncargo', ['Lente de contacto tórico', null, null]);
  for (const [id, label] of THEMES) {
    await page.goto(`${s.origin}/cuenta/apariencia`);
    await page.getByRole('button', { name: new RegExp(label) }).click();
    await page.waitForTimeout(150);
    await page.goto(`${s.origin}/encargos`);
    await page.locator('.encargo-row').first().waitFor();
    await shot(`${id}-lista`);
    await page.getByRole('tab', { name: 'Listo' }).click();
    await page.getByRole('link', { name: /Avisar por WhatsApp/ }).first().waitFor();
    await shot(`${id}-listos`);
    await page.getByRole('tab', { name: 'Abiertos' }).click();
    await page.getByRole('button', { name: 'Nuevo encargo' }).click();
    await page.getByRole('dialog', { name: 'Nuevo encargo' }).waitFor();
    await shot(`${id}-nuevo`);
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: /^Editar encargo Bifocal/ }).click();
    await page.getByRole('dialog', { name: 'Editar encargo' }).waitFor();
    await shot(`${id}-editar`);
    await page.keyboard.press('Escape');
  }
  console.log(`Capturas en ${screenshotsDir}`);
} finally {
  await s.close();
}
