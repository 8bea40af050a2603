// With the PIN required: the owner-PIN screen, the prompt confirming on the fourth
// digit, a wrong PIN, the elevation in the header and the lock.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { session, completeSetup, ipc } from './harness.mjs';

let s;
before(async () => {
  s = await session();
});
after(async () => {
  await s?.close();
});

test('owner PIN, prompt, wrong PIN, elevation and lock', async () => {
  const { page } = s;
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page, { demo: false });
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();

  // Switch the PIN on the way the staff page will: the implicit owner may do it
  // while PINs are not yet required.
  await ipc(s.origin, 'setRequirePin', [true]);
  await page.reload();
  await page.getByRole('heading', { name: 'Crea tu PIN de dueño' }).waitFor();
  const [first, second] = [page.getByLabel('PIN de 4 dígitos'), page.getByLabel('Repite el PIN')];
  await first.fill('1234');
  await second.fill('4321');
  await page.getByRole('button', { name: 'Guardar PIN' }).click();
  await page.getByText('Los PIN no coinciden').waitFor();
  await second.fill('1234');
  await page.getByRole('button', { name: 'Guardar PIN' }).click();
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();

  // The activity page asks for the owner's PIN; the fourth digit confirms.
  await page.goto(`${s.origin}/cuenta/actividad`);
  let dialog = page.getByRole('dialog', { name: 'PIN de dueño' });
  await dialog.waitFor();
  await dialog.getByLabel('PIN', { exact: true }).pressSequentially('9999');
  await page.getByText('PIN incorrecto').waitFor();
  await dialog.waitFor({ state: 'detached' });

  await page.goto(`${s.origin}/cuenta/actividad`);
  dialog = page.getByRole('dialog', { name: 'PIN de dueño' });
  await dialog.waitFor();
  await dialog.getByLabel('PIN', { exact: true }).pressSequentially('1234');
  await dialog.waitFor({ state: 'detached' });

  // Choose who works here, then the header shows the elevation until "Bloquear".
  const switcher = page.locator('.actor-btn');
  await switcher.click();
  await page.getByRole('menu', { name: 'Quién usa' }).getByRole('menuitemradio').first().click();
  await page.getByText('· Administrando').waitFor();
  await switcher.click();
  await page.getByRole('menu', { name: 'Quién usa' }).getByRole('menuitem', { name: 'Bloquear' }).click();
  await page.getByText('· Administrando').waitFor({ state: 'detached' });
  assert.match((await switcher.getAttribute('aria-label')) ?? '', /^Trabajador: .+, Administrador$/);
});

test('nothing was requested from outside the host', () => {
  assert.deepEqual(s.foreign, []);
});
