// Paper and the laboratory in Chromium against the real core, on the demo shop: the
// sale ticket printed from the sale-detail dialog on A5 and on an 80 mm roll (rendered
// to PDF, measured with pdfinfo, turned into images with pdftoppm for a person to look
// at), an order made from that sale and followed to "Entregado", an order made on its
// own, the lab slip, a refusal shown on the row, and an order of another branch that
// is not listed. Screenshots of the screen in the three themes go to e2e-screens/.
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
const shot = (name) => s.page.screenshot({ path: out(`${name}.png`) });

// The page's print call is kept from opening the browser's dialog; the test prints
// the same page to PDF, as the dialog's "Save as PDF" would.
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
    heightMm: Math.round((Number(size[2]) * 25.4) / 72),
    text: execFileSync('pdftotext', ['-layout', file, '-']).toString(),
  };
}

const encargoRow = (text) => s.page.locator('.encargo-row', { hasText: text });

test('sale ticket, lab order from the sale to delivery, lab slip, and branches', async () => {
  const { page } = s;
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  await call(s, 'setOpticaTelefono', ['987654321']);
  await call(s, 'setOpticaEmail', ['ventas@opticasol.pe']);
  await call(s, 'setOpticaRuc', ['20100070970']);
  const [centro] = await call(s, 'listSucursales');
  await call(s, 'updateSucursalContacto', [centro.id, { direccion: 'Av. Larco 345, Miraflores', telefono: '012345678' }]);

  // A sale made by a named salesperson, with two payments and one annulled.
  const rosa = await call(s, 'createStaff', [{ nombre: 'Rosa', apellido: 'Huamán', role: 'vendedor', pin: '5678' }]);
  const [cliente] = await call(s, 'searchClientes', ['Quispe', 1]);
  const frames = await call(s, 'searchItems', [{ plantillas: ['montura'], stocked: true, sucursalId: (await call(s, 'listSucursales'))[0].id }]);
  const frame = frames.find((i) => i.stock_actual > 0);
  const sale = await call(
    s,
    'createGafa',
    [{
      clienteId: cliente.id,
      items: [{ itemId: frame.id, cantidad: 1 }],
      lunas: { tipo_foco: 'Multifocal gama avanzada', material: 'Policarbonato', precio: 380 },
      rx: { od: { esfera: -1.5, cilindro: -0.75, eje: 90, adicion: 2 }, oi: { esfera: -1.25, cilindro: 0, eje: 0, adicion: 2 } },
    }],
    { actorId: rosa.id },
  );
  await call(s, 'createCobro', [sale.id, { monto: 150, medio: 'yape' }]);
  const mistaken = await call(s, 'createCobro', [sale.id, { monto: 100, medio: 'efectivo' }]);
  await call(s, 'anularCobro', [sale.id, mistaken.cobros.at(-1).id]);
  await call(s, 'createCobro', [sale.id, { monto: 200, medio: 'tarjeta_credito' }]);
  const total = frame.precio + 380;
  assert.ok(Number.isInteger(sale.numero) && sale.numero > 0, `the sale is numbered: ${sale.numero}`);
  const numero = `N° ${String(sale.numero).padStart(6, '0')}`;

  await call(s, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  await page.goto(`${s.origin}/ventas?gafa=${sale.id}`);
  const detail = page.getByRole('dialog', { name: frame.nombre });
  await detail.waitFor();
  await stubPrint(page);
  await detail.getByRole('button', { name: 'Imprimir' }).click();
  const printView = page.getByRole('dialog', { name: 'Imprimir nota de venta' });
  await printView.waitFor();
  await shot('ticket-dialogo');

  const a5 = await printToPdf(page, printView, 'A5', 'ticket-a5');
  assert.equal(a5.paper, '148x210x10');
  assert.deepEqual([a5.pages, a5.widthMm, a5.heightMm], [1, 148, 210]);
  for (const want of ['Óptica Sol', '987654321 · ventas@opticasol.pe', 'Sucursal Centro', 'Nota de venta', 'Rosa Huamán',
    cliente.nombre, 'Multifocal gama avanzada · Policarbonato', 'OD -1.50 · -0.75 x 90° · Add +2.00', 'OI -1.25 · Add +2.00',
    'Yape', 'Efectivo · Anulado', 'Tarjeta de crédito', 'No es un comprobante de pago',
    numero, 'RUC 20100070970', 'Av. Larco 345, Miraflores · (01) 234 5678']) {
    assert.ok(a5.text.includes(want), `A5 ticket shows ${want}:\n${a5.text}`);
  }
  assert.match(a5.text, new RegExp(`Total\\s+S/ ${total.toFixed(2)}`));
  assert.match(a5.text, /Pagado\s+S\/ 350\.00/);
  assert.match(a5.text, new RegExp(`Saldo\\s+S/ ${(total - 350).toFixed(2)}`));

  const roll = await printToPdf(page, printView, 'Rollo 80 mm', 'ticket-rollo');
  assert.equal(roll.pages, 1, 'the roll is one page, cut after its content');
  assert.equal(roll.widthMm, 80);
  assert.ok(roll.heightMm > 100 && roll.heightMm < 400, `roll length ${roll.heightMm} mm`);
  assert.equal(roll.paper, `80x${roll.heightMm}x3`);
  assert.ok(roll.text.includes('Efectivo · Anulado'));
  await shot('ticket-rollo-dialogo');
  await printView.getByRole('button', { name: 'Cerrar' }).click();
  // The print view is gone from the page with its dialog.
  assert.equal(await page.locator('.print-root').count(), 0);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.printPaper ?? null), null);

  // An order from the sale carries its ticket text and links back to it.
  await detail.getByRole('button', { name: 'Encargo' }).click();
  const nuevo = page.getByRole('dialog', { name: 'Nuevo encargo' });
  const ticket = await nuevo.getByLabel('Ticket').inputValue();
  assert.match(ticket, /^Venta \d{6} · .*Multifocal gama avanzada · Policarbonato$/);
  await nuevo.getByLabel('Notas').fill('Laboratorio Norte, antirreflejo');
  await shot('encargo-desde-venta');
  await nuevo.getByRole('button', { name: 'Crear encargo' }).click();
  await detail.getByRole('link', { name: 'Ver encargos' }).click();
  await page.getByRole('heading', { level: 1, name: 'Encargos' }).waitFor();
  const row = encargoRow(ticket);
  await row.and(page.locator('[aria-current="true"]')).waitFor();
  await row.getByText('Enviado', { exact: true }).waitFor();
  await row.locator('.encargo-age-days', { hasText: 'Hoy' }).waitFor();
  const [stored] = await call(s, 'listEncargos', []);
  assert.equal(stored.gafa_id, sale.id);

  // An order made on its own.
  await page.getByRole('button', { name: 'Nuevo encargo' }).click();
  await nuevo.getByLabel('Ticket').fill('LAB-0042 Jorge Mamani');
  await nuevo.getByRole('button', { name: 'Crear encargo' }).click();
  await page.getByText('Encargo creado · LAB-0042 Jorge Mamani').waitFor();
  await encargoRow('LAB-0042').waitFor();

  // The lab slip: the sale's lenses and prescription, no price.
  await stubPrint(page);
  await row.getByRole('button', { name: `Imprimir orden ${ticket}` }).click();
  const slipView = page.getByRole('dialog', { name: 'Imprimir orden de laboratorio' });
  await slipView.getByText('-0.75', { exact: true }).waitFor();
  await shot('orden-dialogo');
  const slip = await printToPdf(page, slipView, 'A5', 'orden-a5');
  assert.deepEqual([slip.pages, slip.widthMm], [1, 148]);
  for (const want of ['Orden de laboratorio', ticket.slice(0, 20), 'Laboratorio Norte, antirreflejo', frame.nombre, 'Esfera', '90°']) {
    assert.ok(slip.text.includes(want), `slip shows ${want}:\n${slip.text}`);
  }
  assert.ok(!slip.text.includes('S/'), 'no price on the lab slip');
  await printToPdf(page, slipView, 'Rollo 80 mm', 'orden-rollo');
  await slipView.getByRole('button', { name: 'Cerrar' }).click();

  // Screenshots of the screen in the three themes.
  for (const theme of ['liso', 'clasico', 'noche']) {
    await call(s, 'store.set', ['optica_theme', theme]);
    await page.goto(`${s.origin}/encargos`);
    await encargoRow('LAB-0042').waitFor();
    await shot(`encargos-${theme}`);
    if (theme === 'noche') {
      await row.getByRole('button', { name: `Imprimir orden ${ticket}` }).click();
      await slipView.getByText('-0.75', { exact: true }).waitFor();
      await shot('orden-dialogo-noche');
      await slipView.getByRole('button', { name: 'Cerrar' }).click();
    }
  }
  await call(s, 'store.set', ['optica_theme', 'liso']);
  await page.reload();

  // One step at a time to "Entregado"; then it leaves the open list.
  for (const next of ['Recibido', 'Listo', 'Entregado']) {
    await row.getByRole('button', { name: `${next}: ${ticket}` }).click();
    await page.getByText(`${ticket} · ${next}`).waitFor();
  }
  await row.waitFor({ state: 'detached' });
  await page.getByRole('tablist', { name: 'Estado' }).getByRole('tab', { name: 'Entregado' }).click();
  await row.getByText('Entregado', { exact: true }).waitFor();
  assert.equal(await row.getByRole('button', { name: /Entregado:/ }).count(), 0);
  await row.getByRole('link', { name: /^Venta [0-9A-F]{8}$/ }).click();
  await page.getByRole('dialog', { name: frame.nombre }).waitFor();

  // An optometrist may not move orders: the refusal shows on the row.
  const eva = await call(s, 'createStaff', [{ nombre: 'Eva', apellido: 'Salas', role: 'optometra', pin: '1357' }]);
  await call(s, 'store.set', ['optica_current_staff:local-optica', eva.id]);
  await page.goto(`${s.origin}/encargos`);
  await encargoRow('LAB-0042').getByRole('button', { name: 'Recibido: LAB-0042 Jorge Mamani' }).click();
  await encargoRow('LAB-0042').getByRole('alert').getByText('No tienes permiso').waitFor();
  await shot('encargos-rechazo');
  await call(s, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);

  // Another branch has its own orders: neither list shows the other's.
  const norte = await call(s, 'createSucursal', ['Norte']);
  await page.goto(`${s.origin}/encargos`);
  await encargoRow('LAB-0042').waitFor();
  await page.getByRole('button', { name: 'Óptica Sol, sucursal Centro' }).click();
  await page.getByRole('menu', { name: 'Óptica y sucursal' }).getByRole('menuitemradio', { name: 'Norte' }).click();
  await page.getByRole('button', { name: 'Óptica Sol, sucursal Norte' }).waitFor();
  await page.getByText('Sin encargos abiertos.').waitFor();
  await page.getByRole('button', { name: 'Nuevo encargo' }).click();
  await nuevo.getByLabel('Ticket').fill('NORTE-1');
  await nuevo.getByRole('button', { name: 'Crear encargo' }).click();
  await encargoRow('NORTE-1').waitFor();
  assert.equal(await encargoRow('LAB-0042').count(), 0);
  assert.equal((await call(s, 'listEncargos', [])).every((e) => e.sucursal_id === norte.id), true);
  await page.getByRole('button', { name: 'Óptica Sol, sucursal Norte' }).click();
  await page.getByRole('menu', { name: 'Óptica y sucursal' }).getByRole('menuitemradio', { name: 'Centro' }).click();
  await encargoRow('LAB-0042').waitFor();
  assert.equal(await encargoRow('NORTE-1').count(), 0);

  // Alt+7 reaches the screen from anywhere.
  await page.goto(`${s.origin}/ventas`);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  await page.keyboard.press('Alt+7');
  await page.getByRole('heading', { level: 1, name: 'Encargos' }).waitFor();
  await page.getByRole('navigation', { name: 'Atención' }).getByRole('link', { name: 'Encargos' }).and(page.locator('[aria-current="page"]')).waitFor();
});

test('nothing was requested from outside the host', () => {
  assert.deepEqual(s.foreign, []);
});
