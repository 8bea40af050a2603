// The cash of the day in Chromium against the real core, on the demo shop: payments in
// three media by two members with one annulled, the day's figures on the Caja screen,
// "Cerrar caja" with a counted cash short of the expected, the close printed on the
// 80 mm roll and on A5 (rendered to PDF and read back as text), the day then showing
// its close, a second close refused, the close listed and reprinted, and a counter who
// may not reopen it. Screenshots of the screen and of the printed close in the three
// themes go to e2e-screens/.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { completeSetup, screenshotsDir } from './harness.mjs';
import { counterSession, call } from './counter-harness.mjs';

let s;
before(async () => {
  s = await counterSession();
  mkdirSync(screenshotsDir, { recursive: true });
});
after(async () => {
  await s?.close();
});

const out = (name) => path.join(screenshotsDir, name);
const shot = (name) => s.page.screenshot({ path: out(`${name}.png`), fullPage: true });
const money = (x) => `S/ ${x.toFixed(2)}`;

// The page's print call is kept from opening the browser's dialog; the test prints the
// same page to PDF, as the dialog's "Save as PDF" would.
async function stubPrint(page) {
  await page.evaluate(() => {
    window.__prints = [];
    window.print = () => window.__prints.push(document.documentElement.dataset.printPaper);
  });
}

async function printToPdf(page, dialog, layout, name) {
  await dialog.getByRole('tablist', { name: 'Papel' }).getByRole('tab', { name: layout }).click();
  await dialog.getByRole('button', { name: 'Imprimir' }).click();
  const paper = await page.evaluate(() => window.__prints.at(-1));
  const file = out(`${name}.pdf`);
  await page.pdf({ path: file, preferCSSPageSize: true, printBackground: true });
  const info = execFileSync('pdfinfo', [file]).toString();
  execFileSync('pdftoppm', ['-png', '-r', '110', file, out(name)]);
  const size = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
  return {
    paper,
    pages: Number(/Pages:\s+(\d+)/.exec(info)[1]),
    widthMm: Math.round((Number(size[1]) * 25.4) / 72),
    text: execFileSync('pdftotext', ['-layout', file, '-']).toString(),
  };
}

test('a day of payments closed with a cash difference, printed, listed and guarded', async () => {
  const { page } = s;
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  await call(s, 'setOpticaRuc', ['20100070970']);
  const [centro] = await call(s, 'listSucursales');
  await call(s, 'updateSucursalContacto', [centro.id, { direccion: 'Av. Larco 345, Miraflores', telefono: '012345678' }]);
  const before = await call(s, 'getCaja', [{}]);

  // Two members take payments in three media; one cash payment is annulled.
  const rosa = await call(s, 'createStaff', [{ nombre: 'Rosa', apellido: 'Huamán', role: 'vendedor', pin: '5678' }]);
  const [cliente] = await call(s, 'searchClientes', ['Quispe', 1]);
  const frames = await call(s, 'searchItems', [{ plantillas: ['montura'], stocked: true, sucursalId: centro.id }]);
  const frame = frames.find((i) => i.stock_actual > 0);
  const sale = await call(s, 'createGafa', [{ clienteId: cliente.id, items: [{ itemId: frame.id, cantidad: 1 }],
    lunas: { tipo_foco: 'Monofocal', material: 'Policarbonato', precio: 400 } }], { actorId: rosa.id });
  await call(s, 'createCobro', [sale.id, { monto: 123.4, medio: 'efectivo' }], { actorId: rosa.id });
  await call(s, 'createCobro', [sale.id, { monto: 77.7, medio: 'yape' }]);
  await call(s, 'createCobro', [sale.id, { monto: 45.1, medio: 'tarjeta_debito' }], { actorId: rosa.id });
  const mistaken = await call(s, 'createCobro', [sale.id, { monto: 60, medio: 'efectivo' }], { actorId: rosa.id });
  await call(s, 'anularCobro', [sale.id, mistaken.cobros.at(-1).id]);
  const expected = Math.round((before.esperado_efectivo + 123.4) * 100) / 100;
  const counted = Math.round((expected - 3.5) * 100) / 100;

  await page.goto(`${s.origin}/caja`);
  await page.getByRole('heading', { level: 1, name: 'Caja' }).waitFor();
  const medios = page.getByRole('region', { name: 'Por medio de pago' });
  await medios.getByText(money(expected)).first().waitFor();
  for (const label of ['Efectivo', 'Yape', 'Plin', 'Tarjeta de débito', 'Tarjeta de crédito']) {
    await medios.getByRole('rowheader', { name: label, exact: true }).waitFor();
  }
  await page.getByRole('region', { name: 'Por persona' }).getByText('Rosa Huamán').waitFor();
  await page.getByRole('region', { name: 'Anulados' }).getByText(money(60)).first().waitFor();
  for (const theme of ['liso', 'clasico', 'noche']) {
    await call(s, 'store.set', ['optica_theme', theme]);
    await page.reload();
    await medios.getByText(money(expected)).first().waitFor();
    await shot(`caja-${theme}`);
  }
  await call(s, 'store.set', ['optica_theme', 'liso']);
  await page.reload();

  // The count typed: 3.50 short. The difference reads as the member types.
  const form = page.getByRole('form', { name: 'Cerrar caja' });
  await form.getByLabel('Efectivo contado').fill(String(counted));
  await form.getByText('S/ -3.50').waitFor();
  await form.getByText('Diferencia · Faltante').waitFor();
  await form.getByLabel('Nota').fill('Faltó vuelto de la mañana');
  await stubPrint(page);
  await form.getByRole('button', { name: 'Cerrar caja' }).click();
  const printView = page.getByRole('dialog', { name: 'Imprimir cierre de caja' });
  await printView.waitFor();

  const roll = await printToPdf(page, printView, 'Rollo 80 mm', 'cierre-rollo');
  assert.equal(roll.pages, 1, 'the roll is one page, cut after its content');
  assert.equal(roll.widthMm, 80);
  const a5 = await printToPdf(page, printView, 'A5', 'cierre-a5');
  assert.equal(a5.paper, '148x210x10');
  assert.deepEqual([a5.pages, a5.widthMm], [1, 148]);
  for (const printed of [roll, a5]) {
    for (const want of ['Óptica Sol', 'RUC 20100070970', 'Sucursal Centro', 'Av. Larco 345, Miraflores · (01) 234 5678',
      'Cierre de caja', 'Efectivo', 'Yape', 'Tarjeta de débito', 'Rosa Huamán', 'Anulados (no cuentan)',
      'Faltó vuelto de la mañana', 'Diferencia · Faltante', 'Documento interno de la óptica.']) {
      // Headings are printed in capitals (text-transform), so they read back in capitals.
      assert.ok(printed.text.toLowerCase().includes(want.toLowerCase()), `the close shows ${want}:\n${printed.text}`);
    }
    assert.match(printed.text, new RegExp(`Esperado\\s+S/ ${expected.toFixed(2)}`));
    assert.match(printed.text, new RegExp(`Contado\\s+S/ ${counted.toFixed(2)}`));
    assert.match(printed.text, /Faltante\s+S\/ -3\.50/);
    assert.match(printed.text, /S\/ 60\.00/);
  }
  for (const theme of ['liso', 'clasico', 'noche']) {
    await page.evaluate((t) => { document.documentElement.dataset.theme = t; }, theme);
    await s.page.screenshot({ path: out(`cierre-dialogo-${theme}.png`) });
  }
  await page.evaluate(() => { document.documentElement.dataset.theme = 'liso'; });
  await printView.getByRole('button', { name: 'Cerrar' }).click();

  // The day shows its close; a second close is refused in Spanish.
  const closed = page.getByRole('region', { name: 'Caja cerrada' });
  await closed.getByText('Diferencia · Faltante').waitFor();
  await closed.getByText(money(counted)).first().waitFor();
  const stored = await call(s, 'getCaja', [{}]);
  assert.equal(stored.cierre.diferencia, -3.5);
  assert.equal(stored.cierre.esperado_efectivo, expected);
  const again = await call(s, 'cerrarCaja', [{ contado: 10 }]).catch((e) => e);
  assert.match(String(again?.message ?? JSON.stringify(again)), /La caja de este día ya está cerrada/);

  // Listed among the closes and reprinted from there.
  const history = page.getByRole('region', { name: 'Cierres anteriores' });
  await history.locator('.caja-row').first().waitFor();
  await history.getByRole('button', { name: /^Imprimir cierre del/ }).first().click();
  await page.getByRole('dialog', { name: 'Imprimir cierre de caja' }).getByText('Faltó vuelto de la mañana').first().waitFor();
  await page.getByRole('dialog', { name: 'Imprimir cierre de caja' }).getByRole('button', { name: 'Cerrar' }).click();
  await shot('caja-cerrada');

  // A counter may not reopen it (no button offered, and the core refuses the call).
  await call(s, 'store.set', ['optica_current_staff:local-optica', rosa.id]);
  await page.reload();
  await closed.waitFor();
  assert.equal(await history.getByRole('button', { name: /^Reabrir/ }).count(), 0);
  const refused = await call(s, 'reabrirCierreCaja', [stored.cierre.id], { actorId: rosa.id }).catch((e) => e);
  assert.match(String(refused?.message ?? JSON.stringify(refused)), /Requiere PIN de dueño/);
});
