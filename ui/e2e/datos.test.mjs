// The account's "Datos" page against the real core: a copy now and its download (a
// real SQLite file), an export handed over as a CSV with a byte-order mark, the Ventas
// list's export button, and a supplier's catalog file reviewed and then imported.
// ZELMORA_SCREENS=1 also writes screenshots of the page and the review in the three
// themes to e2e-screens/.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { session, completeSetup, ipc, screenshotsDir } from './harness.mjs';

let s;
before(async () => {
  s = await session();
});
after(async () => {
  await s?.close();
});

async function downloaded(page, click) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  const file = await download.path();
  return { name: download.suggestedFilename(), bytes: readFileSync(file) };
}

// 300 rows, two of them wrong (no price; a category the shop does not have).
function supplierFile() {
  let csv = 'Código;Descripción;Categoría;Marca;Precio de venta;Color\r\n';
  for (let i = 1; i <= 300; i++) {
    const precio = i === 7 ? '' : `${100 + (i % 40)},50`;
    const categoria = i === 11 ? 'Relojes' : 'Montura';
    csv += `PRV-${i};Montura proveedor ${i};${categoria};${i % 2 ? 'Zeiss' : 'ZEISS'};${precio};Negro\r\n`;
  }
  return Buffer.from(csv, 'utf8');
}

test('copies, exports and the catalog import from the Datos page', async () => {
  const { page } = s;
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();

  // The list's own export button.
  const ventas = await downloaded(page, () => page.getByRole('button', { name: 'Exportar' }).click());
  assert.match(ventas.name, /^ventas-\d{4}-\d\d-\d\d\.csv$/);
  assert.deepEqual([...ventas.bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.match(ventas.bytes.toString('utf8'), /^\ufeffFecha;Sucursal;Paciente;/);

  await page.goto(`${s.origin}/cuenta/datos`);
  // The program took its daily copy when it started.
  await page.getByText(/^Última copia:/).waitFor();
  await page.getByRole('button', { name: 'Copia de seguridad ahora' }).click();
  await page.getByText('Copia de seguridad guardada').waitFor();
  const copia = await downloaded(page, () => page.getByRole('button', { name: /^Descargar la copia/ }).first().click());
  assert.match(copia.name, /^optica-\d{4}-\d\d-\d\d-\d{6}\.db$/);
  assert.equal(copia.bytes.subarray(0, 15).toString('latin1'), 'SQLite format 3');

  const clientes = await downloaded(page, () => page.getByRole('button', { name: 'Clientes', exact: true }).click());
  assert.match(clientes.bytes.toString('utf8'), /^\ufeffApellidos;Nombres;DNI;/);

  await page.getByLabel('Archivo CSV del catálogo').setInputFiles({ name: 'proveedor.csv', mimeType: 'text/csv', buffer: supplierFile() });
  // The owner who set the shop up is the one at this installation: no "Quién usa".
  const dialog = page.getByRole('dialog', { name: 'Importar catálogo' });
  await dialog.getByText('2 con errores').waitFor();
  await dialog.getByText('Falta el precio').waitFor();
  await dialog.getByText('La categoría «Relojes» no existe').waitFor();
  assert.equal((await ipc(s.origin, 'searchItems', [{ q: 'PRV-', limit: 1000 }])).length, 0, 'the review writes nothing');
  if (process.env.ZELMORA_SCREENS) await screens(page, dialog);
  await dialog.getByRole('button', { name: 'Importar 298 artículos' }).click();
  await dialog.getByText('Importados: 298 nuevos, 0 actualizados, 2 filas con errores omitidas, 1 marcas nuevas.').waitFor();
  const items = await ipc(s.origin, 'searchItems', [{ q: 'PRV-', limit: 1000 }]);
  assert.equal(items.length, 298);
  assert.equal(items.find((i) => i.codigo === 'PRV-2').attrs.marca, 'Zeiss');
  assert.deepEqual(s.consoleErrors, []);
});

async function screens(page, dialog) {
  mkdirSync(screenshotsDir, { recursive: true });
  for (const theme of ['liso', 'clasico', 'noche']) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.waitForTimeout(100);
    await page.screenshot({ path: path.join(screenshotsDir, `${theme}-datos-importar.png`) });
  }
  await dialog.getByRole('button', { name: 'Cancelar' }).click();
  for (const theme of ['liso', 'clasico', 'noche']) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.waitForTimeout(100);
    await page.screenshot({ path: path.join(screenshotsDir, `${theme}-datos.png`), fullPage: true });
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'liso'));
  await page.getByLabel('Archivo CSV del catálogo').setInputFiles({ name: 'proveedor.csv', mimeType: 'text/csv', buffer: supplierFile() });
  await dialog.getByText('2 con errores').waitFor();
}

test('nothing was requested from outside the host', () => {
  assert.deepEqual(s.foreign, []);
});
