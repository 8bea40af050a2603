// Every screen and the main dialogs, in the three themes, pass axe-core's contrast and
// name rules: text a person at the counter can read, and controls a screen reader can
// name. The demo shop gives every list something to show; one movement is undone so its
// muted line is checked too.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { session, completeSetup, ipc } from './harness.mjs';

const require = createRequire(import.meta.url);
const AXE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const THEMES = [['liso', 'Liso'], ['clasico', 'Clásico'], ['noche', 'Noche']];
const RULES = [
  'color-contrast', 'button-name', 'link-name', 'label', 'select-name', 'input-button-name', 'image-alt',
  'svg-img-alt', 'aria-input-field-name', 'aria-toggle-field-name', 'aria-command-name', 'aria-dialog-name',
  'aria-progressbar-name', 'aria-meter-name', 'aria-tooltip-name', 'aria-treeitem-name',
];

const SCREENS = [
  '/ventas', '/clientes', '/inventario', '/inventario/conteo', '/catalogo', '/movimientos', '/encargos',
  '/cuenta', '/cuenta/personal', '/cuenta/actividad', '/cuenta/opticas', '/cuenta/sucursales',
  '/cuenta/apariencia', '/cuenta/datos',
];

let s;
before(async () => {
  s = await session();
});
after(async () => {
  await s?.close();
});

// Waits until no list or page says it is still loading, then runs axe on the page.
async function violations(page) {
  await page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'), null, { timeout: 15000 }).catch(() => {});
  // Transitions of the theme and of dialogs settle first: axe reads the painted colours.
  await page.waitForTimeout(250);
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: AXE });
  const result = await page.evaluate(
    (rules) => window.axe.run(document, { runOnly: { type: 'rule', values: rules }, resultTypes: ['violations'] }),
    RULES,
  );
  return result.violations.flatMap((v) =>
    v.nodes.map((n) => `${v.id}: ${n.target.join(' ')} — ${(n.failureSummary ?? '').split('\n').slice(1).join(' ').trim()}`),
  );
}

test('every screen in the three themes: no contrast or name violation', async () => {
  const { page } = s;
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  const found = [];
  found.push(...(await violations(page)).map((v) => `liso asistente: ${v}`));
  await completeSetup(page);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  await ipc(s.origin, 'setAllowUndo', [true]);
  const [ingreso] = (await ipc(s.origin, 'listMovements', [{ tipo: 'ingreso', limit: 1 }])) ?? [];
  if (ingreso) await ipc(s.origin, 'undoMovement', [ingreso.id]);

  for (const [theme, label] of THEMES) {
    await page.goto(`${s.origin}/cuenta/apariencia`);
    await page.getByRole('button', { name: new RegExp(label) }).click();
    for (const path of SCREENS) {
      await page.goto(`${s.origin}${path}`);
      await page.locator('h1').first().waitFor();
      found.push(...(await violations(page)).map((v) => `${theme} ${path}: ${v}`));
    }
    // The dialogs a person meets most: a sale with its payments, a new sale, a stock entry.
    await page.goto(`${s.origin}/ventas`);
    await page.locator('.sale-row').first().click();
    const sale = page.getByRole('dialog').first();
    await sale.waitFor();
    const cobros = sale.getByRole('tab', { name: 'Cobros' });
    if (await cobros.count()) await cobros.click();
    found.push(...(await violations(page)).map((v) => `${theme} venta: ${v}`));
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Nueva venta' }).click();
    await page.getByRole('dialog', { name: 'Nueva venta' }).waitFor();
    found.push(...(await violations(page)).map((v) => `${theme} nueva venta: ${v}`));
    await page.goto(`${s.origin}/inventario?ingreso=1`);
    await page.getByRole('dialog', { name: 'Ingreso' }).waitFor();
    found.push(...(await violations(page)).map((v) => `${theme} ingreso: ${v}`));
  }
  assert.deepEqual(found, []);
});
