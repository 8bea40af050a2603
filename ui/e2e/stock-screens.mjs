// Screenshots of the stock screens and their dialogs on the demo shop, in the three
// themes, into ui/e2e-screens/ for a person to look at (not a test).
// Usage: node e2e/stock-screens.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { completeSetup, screenshotsDir } from './harness.mjs';
import { counterSession, call } from './counter-harness.mjs';

const THEMES = ['liso', 'clasico', 'noche'];
const s = await counterSession();
try {
  mkdirSync(screenshotsDir, { recursive: true });
  const { page } = s;
  const shot = async (name) => {
    for (const theme of THEMES) {
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
      await page.waitForTimeout(60);
      await page.screenshot({ path: path.join(screenshotsDir, `stock-${name}-${theme}.png`) });
    }
  };
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  await call(s, 'setAllowUndo', [true]);
  await call(s, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  const sucursalId = (await call(s, 'listSucursales'))[0].id;
  const [frame] = await call(s, 'searchItems', [{ q: '2140', sucursalId }]);
  await call(s, 'postMovement', [{ itemId: frame.id, tipo: 'merma', cantidad: -3, motivo: 'Rotura', sucursalId }]);
  await call(s, 'createProveedor', ['Distribuidora Andina', '987654321', 'Entrega los martes']);
  await call(s, 'createProveedor', ['Laboratorio Visión', null, null]);

  await page.goto(`${s.origin}/inventario`);
  await page.locator('.inventario .item-row').first().waitFor();
  await shot('inventario');
  await page.locator('.inventario .item-row', { hasText: 'faltan' }).first().click();
  await page.getByRole('dialog', { name: 'Corregir stock' }).waitFor();
  await shot('corregir');
  await page.getByLabel('Hay ahora').fill('');
  await page.getByRole('button', { name: 'Cancelar' }).click();

  await page.getByRole('button', { name: 'Ingreso' }).click();
  let d = page.getByRole('dialog', { name: 'Ingreso' });
  await d.locator('.item-row').first().waitFor();
  await shot('ingreso-articulo');
  await d.getByLabel('Buscar artículo').fill('zzz');
  await d.getByText('Sin resultados.').waitFor();
  await shot('ingreso-sin-resultados');
  await d.getByLabel('Buscar artículo').fill('');
  await d.locator('.item-row').first().click();
  await d.locator('.pick-btn').first().waitFor();
  await shot('ingreso-proveedores');
  await d.locator('.pick-btn').first().click();
  await shot('ingreso-proveedor-elegido');
  await d.getByRole('radio', { name: 'Proveedor nuevo' }).check();
  await d.getByRole('button', { name: 'Registrar ingreso' }).click();
  await d.getByText('Completa el nombre del proveedor').waitFor();
  await shot('ingreso-proveedor-nuevo');
  await d.getByRole('button', { name: 'Cerrar' }).click();

  await page.getByRole('button', { name: 'Conteo general' }).click();
  await page.locator('.count-line').first().waitFor();
  const inputs = page.locator('.count-line input');
  await inputs.nth(0).fill('4');
  await inputs.nth(1).fill('0');
  await inputs.nth(2).fill('2,5');
  await shot('conteo');
  await inputs.nth(2).fill('2');
  await page.getByRole('button', { name: 'Aplicar conteo' }).click();
  await page.getByRole('dialog', { name: 'Aplicar conteo' }).waitFor();
  await shot('conteo-aplicar');
  await page.getByRole('button', { name: 'Cancelar' }).click();
  await page.getByRole('button', { name: 'Vaciar' }).click();

  await page.goto(`${s.origin}/movimientos`);
  await page.locator('.movement-row').first().waitFor();
  await call(s, 'setAllowUndo', [false]);
  await page.locator('.movement-row', { hasText: 'Merma' }).getByRole('button', { name: 'Deshacer' }).click();
  await page.locator('.movement-row-error').waitFor();
  await call(s, 'setAllowUndo', [true]);
  await shot('movimientos');
  await page.locator('.movement-row', { hasText: 'Salida venta' }).first().click();
  await page.getByRole('dialog').waitFor();
  await shot('movimiento-detalle');
  await page.getByRole('dialog').getByRole('button', { name: 'Cerrar' }).click();

  await page.goto(`${s.origin}/catalogo`);
  await page.locator('.catalogo .item-row').first().waitFor();
  await shot('catalogo');
  await page.locator('.catalogo .item-row', { hasText: 'Ray-Ban' }).first().click();
  d = page.getByRole('dialog', { name: 'Editar artículo' });
  await shot('articulo-datos');
  await d.getByRole('tab', { name: 'Atributos' }).click();
  await d.getByLabel('O marca nueva').fill('ray-ban');
  await shot('articulo-atributos');
  await d.getByRole('button', { name: 'Cancelar' }).click();
  await page.getByRole('button', { name: 'Nuevo' }).click();
  d = page.getByRole('dialog', { name: 'Nuevo artículo' });
  await d.getByLabel('Categoría').selectOption({ label: 'Lente de contacto' });
  await d.getByRole('tab', { name: 'Atributos' }).click();
  await shot('articulo-contacto');
  await d.getByRole('button', { name: 'Cancelar' }).click();
  await page.locator('.catalogo .item-row').first().getByRole('button', { name: /^Eliminar/ }).click();
  await page.getByRole('dialog', { name: 'Eliminar artículo' }).waitFor();
  await shot('articulo-eliminar');
  await page.getByRole('dialog').getByRole('button', { name: 'Cancelar' }).click();
  for (const [tab, editor] of [['Categorías', 'Editar categoría'], ['Marcas', 'Nueva marca'], ['Proveedores', 'Editar proveedor']]) {
    await page.getByRole('tab', { name: tab }).click();
    await page.locator('.catalogo .item-row').first().waitFor();
    await shot(`tab-${tab.toLowerCase()}`);
    if (editor.startsWith('Nueva')) await page.getByRole('button', { name: editor }).click();
    else await page.locator('.catalogo .item-row').last().click();
    await page.getByRole('dialog', { name: editor }).waitFor();
    await shot(`editor-${tab.toLowerCase()}`);
    await page.getByRole('dialog').getByRole('button', { name: 'Cancelar' }).click();
  }
  console.log(`Capturas en ${screenshotsDir}`);
} finally {
  await s.close();
}
