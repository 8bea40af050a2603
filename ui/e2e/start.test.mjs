// First start, set-up, paths and navigation in a real browser against zelmora serve.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { session, completeSetup } from './harness.mjs';

let s;
before(async () => {
  s = await session();
});
after(async () => {
  await s?.close();
});

test('first start shows the wizard; blank names give its message; demo data lands on /ventas', async () => {
  const { page } = s;
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  assert.equal(new URL(page.url()).searchParams.get('token'), null, 'the token leaves the address');
  await page.getByLabel('Nombre de la óptica').fill('   ');
  await page.getByLabel('Primera sucursal').fill('Centro');
  await page.getByRole('button', { name: 'Empezar' }).click();
  await page.getByText('Completa el nombre de la óptica y de la sucursal.').waitFor();
  await completeSetup(page, { optica: '  Óptica Sol  ' });
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  assert.equal(new URL(page.url()).pathname, '/ventas');
  await page.getByRole('button', { name: 'Óptica Sol, sucursal Centro' }).waitFor();
});

test('/ and /ingreso redirect without leaving a history entry', async () => {
  const { page } = s;
  await page.goto(`${s.origin}/catalogo`);
  await page.getByRole('heading', { level: 1, name: 'Catálogo' }).waitFor();
  await page.goto(`${s.origin}/ingreso`);
  await page.getByRole('heading', { level: 1, name: 'Inventario' }).waitFor();
  const url = new URL(page.url());
  assert.equal(url.pathname + url.search, '/inventario?ingreso=1');
  await page.goBack();
  await page.getByRole('heading', { level: 1, name: 'Catálogo' }).waitFor();
  await page.goto(`${s.origin}/`);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  await page.goBack();
  await page.getByRole('heading', { level: 1, name: 'Catálogo' }).waitFor();
});

test('section memory and the account toggle', async () => {
  const { page } = s;
  await page.goto(`${s.origin}/movimientos?tipo=ingreso`);
  await page.getByRole('heading', { level: 1, name: 'Movimientos' }).waitFor();
  const tabs = page.getByRole('navigation', { name: 'Secciones' });
  await tabs.getByRole('button', { name: 'Atención' }).click();
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  await tabs.getByRole('button', { name: 'Stock' }).click();
  await page.getByRole('heading', { level: 1, name: 'Movimientos' }).waitFor();
  await page.goto(`${s.origin}/movimientos?tipo=ingreso`);
  await page.getByRole('heading', { level: 1, name: 'Movimientos' }).waitFor();
  await page.getByRole('button', { name: 'Cuenta' }).click();
  await page.getByRole('navigation', { name: 'Ajustes' }).waitFor();
  assert.equal(new URL(page.url()).pathname, '/cuenta');
  await page.getByRole('button', { name: 'Cuenta' }).click();
  await page.getByRole('heading', { level: 1, name: 'Movimientos' }).waitFor();
  assert.equal(new URL(page.url()).search, '?tipo=ingreso');
  await page.keyboard.press('Alt+5');
  await page.getByRole('heading', { level: 1, name: 'Catálogo' }).waitFor();
  await page.keyboard.press('Control+,');
  await page.getByRole('navigation', { name: 'Ajustes' }).waitFor();
  await page.keyboard.press('Control+,');
  await page.getByRole('heading', { level: 1, name: 'Catálogo' }).waitFor();
});

test('nothing was requested from outside the host', () => {
  assert.deepEqual(s.foreign, []);
  // On a static host the page's one question to /ipc/ (is a host there?) is refused
  // with 405, which the browser logs.
  const expected = (e) => /favicon/.test(e) || (s.inPage && /status of 405/.test(e));
  assert.deepEqual(s.consoleErrors.filter((e) => !expected(e)), []);
});
