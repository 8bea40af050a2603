// The counter in Chromium against the real core, on the demo shop: a full sale for a
// new patient, refusals (no stock, payment over the balance), annulment, "Por cobrar",
// undo, what a salesperson is offered, the patient record; then the same shop with
// PINs required. Also measures the sales search (reported, not asserted).
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { completeSetup } from './harness.mjs';
import { counterSession, call, plantStoredDni } from './counter-harness.mjs';
import { measureSalesSearch } from './sales-search-timing.mjs';

// Undoing a sale or annulling a payment asks first; the answer's button is the question's title.
async function answer(page, title) {
  await page.getByRole('dialog', { name: title }).getByRole('button', { name: title }).click();
}

let s;
let sucursalId;
before(async () => {
  s = await counterSession();
});
after(async () => {
  await s?.close();
});

const ventas = () => s.page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
const saleRow = (name) => s.page.locator('.sale-row', { hasText: name });

async function frameStock(codigo) {
  const [item] = await call(s, 'searchItems', [{ q: codigo, sucursalId }]);
  return item.stock_actual;
}

async function openRecord(search, name) {
  const { page } = s;
  await page.getByRole('navigation', { name: 'Atención' }).getByRole('link', { name: 'Clientes' }).click();
  await page.getByLabel('Buscar clientes').fill(search);
  await page.locator('.cliente-row', { hasText: search }).first().click();
  await page.getByRole('dialog', { name }).waitFor();
}

async function asCurrent(staffId) {
  await call(s, 'store.set', ['optica_current_staff:local-optica', staffId]);
  await s.page.reload();
  await ventas();
}

test('the counter without PINs, on the demo shop', async () => {
  const { page } = s;
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page);
  await ventas();
  sucursalId = (await call(s, 'listSucursales'))[0].id;
  await call(s, 'setAllowUndo', [true]);
  await asCurrent('local-dueno');

  // The demo's four sales all owe their totals.
  await saleRow('Lucía Quispe').getByText('Pendiente S/ 500.00').waitFor();
  await page.waitForFunction(() => document.querySelectorAll('.sale-row').length === 4);

  const timings = [];
  for (const text of ['Paredes', 'Huamán', 'Salazar']) timings.push(await measureSalesSearch(s.page, text));
  console.log(`# sales search, last keystroke to list shown (ms): ${timings.map((t) => t.total.toFixed(0)).join(', ')}${timings.every((t) => Number.isNaN(t.read)) ? ' (the core runs in the page: no request to time)' : `; of which the searchHistorial call: ${timings.map((t) => t.read.toFixed(0)).join(', ')}`}`);
  await page.getByLabel('Buscar ventas').fill('');

  // A full sale for a new patient with a first payment.
  assert.equal(await frameStock('M-RB-2140'), 1);
  await page.getByRole('button', { name: 'Nueva venta' }).click();
  let d = page.getByRole('dialog', { name: 'Nueva venta' });
  await d.getByRole('radio', { name: 'Cliente nuevo' }).check();
  await d.getByLabel('Primer apellido').fill('García');
  await d.getByLabel('Segundo apellido').fill('López');
  await d.getByLabel('Nombre', { exact: true }).fill('Elena');
  await d.getByLabel('DNI', { exact: true }).fill('70123456');
  await d.getByRole('button', { name: 'Continuar' }).click();
  await d.getByText('Elena García López · Cliente nuevo').waitFor();
  await d.locator('.item-row', { hasText: 'Ray-Ban' }).click();
  await d.getByRole('tab', { name: 'Lunas' }).click();
  await d.getByLabel('Tipo de foco').selectOption('Monofocal');
  await d.getByLabel('Precio (S/)').fill('180');
  await d.getByText('Total S/ 500.00').waitFor();
  await d.getByLabel('Cobro').fill('100');
  await d.getByLabel('Pagó S/ 100.00 por Yape').check();
  await d.getByRole('button', { name: 'Registrar venta · Yape S/ 100.00' }).click();
  await page.getByText('Venta registrada · Elena García López').waitFor();
  await d.waitFor({ state: 'detached' });
  await saleRow('Elena García López').getByText('Pendiente S/ 400.00').waitFor();
  await saleRow('Elena García López').getByText('S/ 500.00', { exact: true }).waitFor();
  assert.equal(await frameStock('M-RB-2140'), 0);

  // No frame is left in stock; the one without stock is refused before any write.
  await page.getByRole('button', { name: 'Nueva venta' }).click();
  d = page.getByRole('dialog', { name: 'Nueva venta' });
  await d.getByLabel('Buscar cliente existente').fill('Mamani');
  await d.getByRole('button', { name: /Jorge Mamani/ }).click();
  await d.getByRole('button', { name: 'Continuar' }).click();
  await d.getByText('No hay monturas con stock en esta sucursal.').waitFor();
  await d.getByLabel('Buscar montura en stock').fill('Vogue');
  await d.locator('.item-row', { hasText: 'Vogue' }).click();
  await d.getByRole('button', { name: 'Registrar venta' }).click();
  await d.getByText('Solo hay 0 de VO8821').waitFor();
  await d.getByRole('button', { name: 'Cerrar' }).click();
  await page.getByRole('dialog', { name: 'Descartar la venta' }).getByRole('button', { name: 'Descartar' }).click();

  // The owner annuls the first payment: the balance goes back up. Paying it all
  // takes the sale off "Por cobrar".
  await saleRow('Elena García López').click();
  d = page.getByRole('dialog', { name: '2140', exact: true });
  await d.getByRole('tab', { name: 'Cobros' }).click();
  await d.locator('.sale-breakdown').getByText('S/ 400.00').waitFor();
  await d.getByRole('button', { name: 'Anular' }).click();
  await answer(page, 'Anular el cobro');
  await d.getByText('Yape · Anulado').waitFor();
  await d.locator('.breakdown-line.is-saldo').getByText('S/ 500.00').waitFor();
  await d.getByRole('button', { name: 'Cobrar el saldo' }).click();
  await d.getByLabel('Medio').selectOption('efectivo');
  await d.getByLabel('Pagó S/ 500.00 por Efectivo').check();
  await d.getByRole('button', { name: 'Registrar cobro' }).click();
  await d.locator('.breakdown-line.is-saldo').getByText('S/ 0.00').waitFor();
  await d.getByRole('button', { name: 'Cerrar' }).click();
  await page.getByRole('tablist', { name: 'Cobro' }).getByRole('tab', { name: 'Por cobrar' }).click();
  await saleRow('Elena García López').waitFor({ state: 'detached' });
  await page.waitForFunction(() => document.querySelectorAll('.sale-row').length === 4);
  await page.getByRole('tablist', { name: 'Cobro' }).getByRole('tab', { name: 'Todas' }).click();

  // Undo puts the frame back.
  await saleRow('Elena García López').click();
  d = page.getByRole('dialog', { name: '2140', exact: true });
  await d.getByRole('button', { name: 'Deshacer' }).click();
  await answer(page, 'Deshacer la venta');
  await page.getByText('Venta deshecha · stock restaurado').waitFor();
  await saleRow('Elena García López').waitFor({ state: 'detached' });
  assert.equal(await frameStock('M-RB-2140'), 1);

  // A confirmed payment over a total lowered afterwards reaches the core, which says
  // "El saldo es …"; nothing is saved.
  await page.getByRole('button', { name: 'Nueva venta' }).click();
  d = page.getByRole('dialog', { name: 'Nueva venta' });
  await d.getByLabel('Buscar cliente existente').fill('Mamani');
  await d.getByRole('button', { name: /Jorge Mamani/ }).click();
  await d.getByRole('button', { name: 'Continuar' }).click();
  await d.locator('.item-row', { hasText: 'Ray-Ban' }).click();
  await d.getByRole('tab', { name: 'Lunas' }).click();
  await d.getByLabel('Precio (S/)').fill('300');
  await d.getByLabel('Cobro').fill('600');
  await d.getByLabel('Pagó S/ 600.00 por Yape').check();
  await d.getByLabel('Precio (S/)').fill('100');
  await d.getByText('El cobro no puede superar S/ 420.00.').waitFor();
  await d.getByRole('button', { name: 'Registrar venta · Yape S/ 600.00' }).click();
  await d.getByText('El saldo es S/ 420.00').waitFor();
  await d.getByRole('button', { name: 'Cerrar' }).click();
  assert.deepEqual(await call(s, 'searchHistorial', ['Mamani', {}]), []);
  assert.equal(await frameStock('M-RB-2140'), 1);

  // A salesperson is offered payments but neither "Anular" nor undo.
  const luis = await call(s, 'createStaff', [{ nombre: 'Luis', apellido: 'Paz', role: 'vendedor', pin: '5678' }]);
  await call(s, 'createCobro', [(await call(s, 'searchHistorial', ['Paredes', {}]))[0].gafa.id, { monto: 50, medio: 'yape' }]);
  await asCurrent(luis.id);
  await saleRow('Carlos Paredes').click();
  d = page.getByRole('dialog', { name: '2140', exact: true });
  await d.getByRole('tab', { name: 'Cobros' }).click();
  await d.getByRole('button', { name: 'Registrar cobro' }).waitFor();
  // At the window's smallest size the title, "Imprimir", × and the footer's total and
  // "Guardar" stay in view; only the tab scrolls.
  const size = page.viewportSize();
  await page.setViewportSize({ width: 960, height: 640 });
  for (const name of ['Cerrar', 'Guardar', 'Imprimir']) {
    const box = await d.getByRole('button', { name, exact: true }).boundingBox();
    assert.ok(box && box.y >= 0 && box.y + box.height <= 640, `${name} in view: ${JSON.stringify(box)}`);
  }
  const total = await d.locator('.breakdown-line.is-total').boundingBox();
  assert.ok(total && total.y + total.height <= 640, 'the total in view');
  await page.setViewportSize(size);
  assert.equal(await d.getByRole('button', { name: 'Anular' }).count(), 0);
  assert.equal(await d.getByRole('button', { name: 'Deshacer' }).count(), 0);
  await d.getByRole('button', { name: 'Cerrar' }).click();

  // The patient record: a stored document the rules now refuse blocks the save until
  // it is corrected; the telephone comes back grouped.
  await asCurrent('local-dueno');
  const [jorge] = await call(s, 'searchClientes', ['Mamani', 1]);
  await plantStoredDni(s, jorge.id, '1234567');
  await page.goto(`${s.origin}/clientes?cliente=${jorge.id}`);
  d = page.getByRole('dialog', { name: 'Jorge Mamani' });
  await d.getByLabel('Teléfono').fill('(01) 234-5678');
  await d.getByRole('button', { name: 'Guardar' }).click();
  await d.getByText('DNI o carnet de extranjería inválido').waitFor();
  await d.getByLabel('DNI', { exact: true }).fill('40236985');
  await d.getByRole('button', { name: 'Guardar' }).click();
  await page.getByText('Cliente actualizado').waitFor();
  assert.equal(await d.getByLabel('Teléfono').inputValue(), '(01) 234 5678');
  const [saved] = await call(s, 'searchClientes', ['Mamani', 1]);
  assert.deepEqual([saved.dni, saved.telefono], ['40236985', '012345678']);
  await d.getByRole('button', { name: 'Cerrar' }).click();
  await page.getByRole('tablist', { name: 'Orden del nombre' }).getByRole('tab', { name: 'Por nombre' }).click();
  await page.locator('.cliente-row', { hasText: 'Jorge Mamani' }).waitFor();
  assert.equal(await call(s, 'store.get', ['optica_cliente_list_view']), 'nombre');
});

test('the counter with PINs required', async () => {
  const { page } = s;
  await call(s, 'setRequirePin', [true]);
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Crea tu PIN de dueño' }).waitFor();
  await page.getByLabel('PIN de 4 dígitos').fill('1234');
  await page.getByLabel('Repite el PIN').fill('1234');
  await page.getByRole('button', { name: 'Guardar PIN' }).click();
  await ventas();

  // Taking a payment asks who confirms; annulling it asks the owner's PIN.
  await saleRow('Lucía Quispe').click();
  let d = page.getByRole('dialog', { name: '2140', exact: true });
  await d.getByRole('tab', { name: 'Cobros' }).click();
  await d.getByLabel('Cobro').fill('120');
  await d.getByLabel('Pagó S/ 120.00 por Yape').check();
  await d.getByRole('button', { name: 'Registrar cobro' }).click();
  let prompt = page.getByRole('dialog', { name: 'Confirmación' });
  await prompt.getByLabel('PIN', { exact: true }).pressSequentially('1234');
  await d.locator('.breakdown-line.is-saldo').getByText('S/ 380.00').waitFor();
  await d.getByRole('button', { name: 'Anular' }).click();
  await answer(page, 'Anular el cobro');
  prompt = page.getByRole('dialog', { name: 'PIN de dueño' });
  await prompt.getByLabel('PIN', { exact: true }).pressSequentially('1234');
  await d.locator('.breakdown-line.is-saldo').getByText('S/ 500.00').waitFor();
  await d.getByRole('button', { name: 'Cerrar' }).click();

  // Undo from a sale card asks the owner's PIN; a cancelled prompt is said on the card.
  await openRecord('Lucía', 'Lucía Quispe');
  d = page.getByRole('dialog', { name: 'Lucía Quispe' });
  await d.getByRole('tab', { name: 'Ventas' }).click();
  await d.getByRole('button', { name: 'Deshacer' }).click();
  await answer(page, 'Deshacer la venta');
  prompt = page.getByRole('dialog', { name: 'PIN de dueño' });
  await prompt.getByRole('button', { name: 'Cancelar' }).click();
  await d.getByText('Cancelado').waitFor();
  await d.getByRole('button', { name: 'Deshacer' }).click();
  await answer(page, 'Deshacer la venta');
  await page.getByRole('dialog', { name: 'PIN de dueño' }).getByLabel('PIN', { exact: true }).pressSequentially('1234');
  await page.getByText('Venta deshecha · stock restaurado').waitFor();
  await d.getByText('Sin ventas aún.').waitFor();
  assert.equal(await frameStock('M-RB-2140'), 2);
});

test('nothing was requested from outside the host', () => {
  assert.deepEqual(s.foreign, []);
});
