// The stock side in Chromium against the real core. A shop set up without example
// data goes from nothing to a sale: a frame made in the catalog with a brand typed in
// lower case, 2 received from a new supplier, seen in the inventory and the ledger,
// sold from Ventas. Then a count of an item with negative stock, its undo from the
// ledger, a default category that cannot be deleted and a typed brand reused.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { completeSetup } from './harness.mjs';
import { counterSession, call } from './counter-harness.mjs';

let s;
let sucursalId;
before(async () => {
  s = await counterSession();
});
after(async () => {
  await s?.close();
});

const heading = (name) => s.page.getByRole('heading', { level: 1, name }).waitFor();
const stockNav = (name) => s.page.getByRole('navigation', { name: 'Stock' }).getByRole('link', { name }).click();

async function stockOf(q) {
  const [item] = await call(s, 'searchItems', [{ q, sucursalId }]);
  return item?.stock_actual;
}

test('a shop from nothing: catalog, stock entry, inventory, ledger, sale', async () => {
  const { page } = s;
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page, { demo: false });
  await heading('Ventas');
  sucursalId = (await call(s, 'listSucursales'))[0].id;
  await call(s, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  await page.reload();
  await heading('Ventas');

  await page.getByRole('navigation', { name: 'Secciones' }).getByRole('button', { name: 'Stock' }).click();
  await heading('Inventario');
  await page.getByText('Sin existencias en esta sucursal. Recibe artículos con Ingreso.').waitFor();

  // The frame, named by its model, with a brand nobody has yet.
  await stockNav('Catálogo');
  await heading('Catálogo');
  await page.getByText('0 artículos totales').waitFor();
  await page.getByRole('button', { name: 'Nuevo' }).click();
  let d = page.getByRole('dialog', { name: 'Nuevo artículo' });
  await d.getByLabel('Categoría').selectOption({ label: 'Montura' });
  assert.equal(await d.getByLabel('Nombre', { exact: true }).count(), 0);
  await d.getByLabel('Código').fill('M-AN-3025');
  await d.getByLabel('Precio (S/)').fill('280');
  await d.getByRole('tab', { name: 'Atributos' }).click();
  await d.getByLabel('Modelo').fill('Aviador 3025');
  await d.getByLabel('O marca nueva').fill('andina');
  await d.getByLabel('Línea').selectOption('Solar');
  await d.getByText('En el catálogo: Aviador 3025 — andina · Solar').waitFor();
  await d.getByRole('button', { name: 'Crear artículo' }).click();
  await page.getByText('Artículo creado: Aviador 3025').waitFor();
  await d.waitFor({ state: 'detached' });
  await page.getByText('1 artículo total').waitFor();
  assert.deepEqual((await call(s, 'listMarcas')).map((m) => m.nombre), ['andina']);

  // Two received from a supplier that is searched, not found, and registered.
  await page.keyboard.press('Alt+4');
  await heading('Inventario');
  d = page.getByRole('dialog', { name: 'Ingreso' });
  await d.getByLabel('Buscar artículo').fill('aviador');
  await d.locator('.item-row', { hasText: 'Aviador 3025' }).click();
  await d.getByLabel('Cantidad').fill('2');
  await d.getByLabel('Buscar proveedor existente').fill('Distribuidora Andina');
  await d.getByText('Ninguno coincide.').waitFor();
  await d.getByRole('button', { name: 'Registrar proveedor nuevo' }).click();
  assert.equal(await d.getByLabel('Nombre').inputValue(), 'Distribuidora Andina');
  await d.getByLabel('Teléfono').fill('987654321');
  await d.getByLabel('Nota').fill('Guía 001-778');
  await d.getByRole('button', { name: 'Registrar ingreso' }).click();
  await page.getByText('Ingreso: +2 · Aviador 3025').waitFor();
  await d.waitFor({ state: 'detached' });
  assert.equal(new URL(page.url()).search, '');
  const row = page.locator('.inventario .item-row', { hasText: 'Aviador 3025' });
  await row.locator('.stock-figure', { hasText: '2' }).waitFor();
  assert.equal(await stockOf('M-AN-3025'), 2);

  await stockNav('Movimientos');
  await heading('Movimientos');
  const mov = page.locator('.movement-row', { hasText: 'Aviador 3025' });
  await mov.getByText(/Ingreso · Distribuidora Andina · Guía 001-778/).waitFor();
  await mov.getByText('+2').waitFor();

  // Sold from Ventas to a new patient: one left.
  await page.getByRole('navigation', { name: 'Secciones' }).getByRole('button', { name: 'Atención' }).click();
  await heading('Ventas');
  await page.getByRole('button', { name: 'Nueva venta' }).click();
  d = page.getByRole('dialog', { name: 'Nueva venta' });
  await d.getByRole('radio', { name: 'Cliente nuevo' }).check();
  await d.getByLabel('Primer apellido').fill('Rojas');
  await d.getByLabel('Segundo apellido').fill('Díaz');
  await d.getByLabel('Nombre', { exact: true }).fill('Carmen');
  await d.getByRole('button', { name: 'Continuar' }).click();
  await d.locator('.item-row', { hasText: 'Aviador 3025' }).click();
  await d.getByRole('button', { name: 'Registrar venta' }).click();
  await page.getByText('Venta registrada · Carmen Rojas Díaz').waitFor();
  await page.getByRole('navigation', { name: 'Secciones' }).getByRole('button', { name: 'Stock' }).click();
  await heading('Movimientos');
  await page.locator('.movement-row', { hasText: 'Carmen Rojas Díaz' }).getByText('-1').waitFor();
  await stockNav('Inventario');
  await row.locator('.stock-figure', { hasText: '1' }).waitFor();
  assert.equal(await stockOf('M-AN-3025'), 1);
});

test('a negative stock counted, the count undone from the ledger; catalog refusals and reuse', async () => {
  const { page } = s;
  await call(s, 'setAllowUndo', [true]);
  const funda = await call(s, 'createItem', [{
    category_id: 'cat-funda', codigo: 'F-01', nombre: 'Funda de cuero', precio: 25, stock_minimo: 0,
    attrs: { marca: '', modelo: '', notas: '' }, activo: 1,
  }]);
  await call(s, 'postMovement', [{ itemId: funda.id, tipo: 'salida_otra', cantidad: -2, motivo: 'Regalo' }]);
  await page.goto(`${s.origin}/inventario`);
  await heading('Inventario');
  const row = page.locator('.inventario .item-row', { hasText: 'Funda de cuero' });
  await row.getByText('faltan 2').waitFor();
  assert.equal(await row.locator('.stock-badge').getAttribute('title'), 'Hay 0 en estante. El libro marca \u22122 (más salidas que ingresos).');

  await row.click();
  let d = page.getByRole('dialog', { name: 'Corregir stock' });
  assert.equal(await d.getByLabel('Hay ahora').inputValue(), '0');
  await d.getByText('+2').waitFor();
  await d.getByRole('button', { name: 'Guardar' }).click();
  await page.getByText('Stock actualizado · Funda de cuero').waitFor();
  await row.locator('.stock-figure', { hasText: '0' }).waitFor();
  assert.equal(await row.getByText('faltan').count(), 0);
  assert.equal(await stockOf('F-01'), 0);

  // Undo of the correction from its row: dimmed, marked, stock back to −2.
  await stockNav('Movimientos');
  await heading('Movimientos');
  const ajuste = page.locator('.movement-row', { hasText: 'Funda de cuero' }).filter({ hasText: 'Había -2, ahora 0' });
  await ajuste.getByText('Ajuste · Corrección de stock · Había -2, ahora 0', { exact: false }).waitFor();
  await ajuste.getByRole('button', { name: 'Deshacer' }).click();
  await page.getByRole('dialog', { name: 'Deshacer el movimiento' }).getByRole('button', { name: 'Deshacer el movimiento' }).click();
  await page.getByText('Movimiento deshecho').first().waitFor();
  await page.locator('.movement-row.is-reverted', { hasText: 'Había -2, ahora 0' }).getByText(/revertido/).waitFor();
  assert.equal(await page.locator('.movement-row.is-reverted', { hasText: 'Había -2, ahora 0' }).getByRole('button', { name: 'Deshacer' }).count(), 0);
  const entry = page.locator('.movement-row', { hasText: 'Funda de cuero' }).first();
  assert.match(await entry.locator('.movement-row-sub').innerText(), /^\d\d:\d\d · Ajuste$/);
  assert.equal(await stockOf('F-01'), -2);

  // The detail of the sale's outflow shows the patient and sends its undo to the sale
  // (undone alone, it would leave a sale whose frame is on the shelf); a salesperson
  // gets no undo at all.
  await page.locator('.movement-row', { hasText: 'Carmen Rojas Díaz' }).click();
  d = page.getByRole('dialog', { name: 'Aviador 3025' });
  await d.getByText('Carmen Rojas Díaz').first().waitFor();
  await d.getByText('Esta salida es de una venta: deshaz la venta').waitFor();
  await d.getByRole('link', { name: 'Ver la venta' }).waitFor();
  assert.equal(await d.getByRole('button', { name: 'Deshacer' }).count(), 0);
  await d.getByRole('button', { name: 'Cerrar' }).click();
  const luis = await call(s, 'createStaff', [{ nombre: 'Luis', apellido: 'Paz', role: 'vendedor', pin: '5678' }]);
  await call(s, 'store.set', ['optica_current_staff:local-optica', luis.id]);
  await page.reload();
  await heading('Movimientos');
  await page.locator('.movement-row').first().waitFor();
  assert.equal(await page.getByRole('button', { name: 'Deshacer' }).count(), 0);
  await call(s, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);

  // A default category cannot be deleted.
  await page.goto(`${s.origin}/catalogo`);
  await heading('Catálogo');
  await page.getByRole('tab', { name: 'Categorías' }).click();
  const del = page.getByRole('button', { name: 'Eliminar Montura', exact: true });
  assert.equal(await del.isDisabled(), true);
  assert.equal(await del.getAttribute('title'), 'Las categorías predeterminadas no se pueden eliminar');

  // A brand typed in lower case that exists is reused as stored.
  await call(s, 'createMarca', ['Ray-Ban']);
  await page.getByRole('tab', { name: 'Artículos' }).click();
  await page.getByRole('button', { name: 'Nuevo' }).click();
  d = page.getByRole('dialog', { name: 'Nuevo artículo' });
  await d.getByLabel('Categoría').selectOption({ label: 'Montura' });
  await d.getByLabel('Precio (S/)').fill('390');
  await d.getByRole('tab', { name: 'Atributos' }).click();
  await d.getByLabel('Modelo').fill('Clubmaster 3016');
  await d.getByLabel('O marca nueva').fill('ray-ban');
  await d.getByRole('button', { name: 'Crear artículo' }).click();
  await page.getByText('Artículo creado: Clubmaster 3016').waitFor();
  const marcas = (await call(s, 'listMarcas')).map((m) => m.nombre).sort();
  assert.deepEqual(marcas, ['Ray-Ban', 'andina']);
  const [club] = await call(s, 'searchItems', [{ q: 'Clubmaster', sucursalId }]);
  assert.equal(club.attrs.marca, 'Ray-Ban');
  assert.equal(club.nombre, 'Clubmaster 3016');
});

test('nothing was requested from outside the host', () => {
  assert.deepEqual(s.foreign, []);
});
