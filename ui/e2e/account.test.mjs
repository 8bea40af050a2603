// The account area in Chromium against the real core, on the demo shop: the staff page
// without PINs (locked switches for a salesperson, creating, deactivating and deleting
// a member), the activity feed and its links, branches (deleting the active one), the
// theme across a restart; then with PINs (turning the confirmation on with and without
// an owner PIN, a sale by a new member, PIN events hidden); and the sign-out of the
// multi-shop mode against a stand-in service.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { session, completeSetup, ipc, startServe, launchBrowser, tempDir, signIn } from './harness.mjs';
import { startStandIn, STANDIN_EMAIL, STANDIN_PASSWORD } from './remote-standin.mjs';

let s;
before(async () => {
  s = await session();
});
after(async () => {
  await s?.close();
});

const h1 = (page, name) => page.getByRole('heading', { level: 1, name }).waitFor();
const settings = (page, name) => page.getByRole('navigation', { name: 'Ajustes' }).getByRole('link', { name }).click();
const brand = (page, branch) => page.getByRole('button', { name: `Óptica Sol, sucursal ${branch}` }).waitFor();
const team = (page) => page.getByRole('group', { name: 'Equipo' });

async function chooseWho(page, name) {
  await page.locator('.actor-btn').click();
  const menu = page.getByRole('menu', { name: 'Quién usa' });
  const entry = typeof name === 'string' ? menu.getByRole('menuitemradio', { name: new RegExp(name) }) : menu.getByRole('menuitemradio').first();
  await entry.click();
}

async function newMember(page, { apellido, nombre, pin }) {
  await page.getByRole('button', { name: 'Nueva persona' }).click();
  const d = page.getByRole('dialog', { name: 'Nueva persona' });
  await d.getByLabel('Primer apellido').fill(apellido);
  await d.getByLabel('Nombre', { exact: true }).fill(nombre);
  await d.getByLabel('Nombre', { exact: true }).press('Enter');
  await d.getByLabel('PIN', { exact: true }).pressSequentially(pin);
  await d.getByRole('button', { name: 'Crear' }).click();
  await page.getByText('Persona creada').waitFor();
  await d.waitFor({ state: 'detached' });
}

// Opens a new sale for Jorge Mamani up to the frame step, waits for `text` there (a
// frame row holding it, or the empty text) and closes the dialog without saving.
async function framesForMamani(page, text) {
  await page.getByRole('button', { name: 'Nueva venta' }).click();
  const d = page.getByRole('dialog', { name: 'Nueva venta' });
  await d.getByLabel('Buscar cliente existente').fill('Mamani');
  await d.getByRole('button', { name: /Jorge Mamani/ }).click();
  await d.getByRole('button', { name: 'Continuar' }).click();
  await d.locator('.item-row', { hasText: text }).or(d.getByText(text)).first().waitFor();
  await d.getByRole('button', { name: 'Cerrar' }).click();
  // A patient is already chosen: closing asks before throwing the sale away.
  await page.getByRole('dialog', { name: 'Descartar la venta' }).getByRole('button', { name: 'Descartar' }).click();
  await d.waitFor({ state: 'detached' });
}

async function ownerPin(page, pin) {
  const prompt = page.getByRole('dialog', { name: 'PIN de dueño' });
  await prompt.getByLabel('PIN', { exact: true }).pressSequentially(pin);
  await prompt.waitFor({ state: 'detached' });
}

test('staff, activity, branches and theme without PINs', async () => {
  const { page } = s;
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page);
  await h1(page, 'Ventas');
  await page.getByRole('button', { name: 'Cuenta' }).click();
  await h1(page, 'Cuenta');
  await settings(page, 'Personal');
  await team(page).getByRole('button').first().waitFor();

  // The person who set the shop up is its owner, chosen in "Quién usa" from the start.
  // Another member sees the switches locked; with nobody chosen the implicit owner
  // runs them.
  await page.getByRole('button', { name: 'Quién usa: Rosa Quispe' }).waitFor();
  await newMember(page, { apellido: 'Díaz', nombre: 'Ana', pin: '2468' });
  await chooseWho(page, 'Ana Díaz');
  await page.getByText('Solo el administrador puede cambiar estas opciones. Cambia Quién usa.').waitFor();
  for (const name of ['Permitir deshacer', 'Mostrar precio de compra', 'Confirmación con PIN']) {
    assert.equal(await page.getByRole('switch', { name }).isDisabled(), true, name);
  }
  await chooseWho(page, null);
  await page.getByText('Solo el administrador').waitFor({ state: 'detached' });
  const undo = page.getByRole('switch', { name: 'Permitir deshacer' });
  assert.equal(await undo.getAttribute('aria-checked'), 'false');
  await undo.click();
  await page.waitForFunction(() => document.querySelector('[role="switch"][aria-label="Permitir deshacer"]')?.getAttribute('aria-checked') === 'true');
  assert.equal((await ipc(s.origin, 'getMe')).opticas[0].allow_undo, 1);

  // A member is deactivated, then deleted; an active one offers no "Eliminar".
  await newMember(page, { apellido: 'Ruiz', nombre: 'Beto', pin: '1357' });
  await team(page).getByRole('button', { name: /Beto Ruiz/ }).click();
  let d = page.getByRole('dialog', { name: 'Beto Ruiz' });
  assert.equal(await d.getByRole('button', { name: 'Eliminar' }).count(), 0);
  await d.getByRole('switch', { name: 'Desactivar Beto Ruiz' }).click();
  const confirm = page.getByRole('dialog', { name: 'Desactivar persona' });
  await confirm.getByRole('button', { name: 'Desactivar' }).click();
  await page.getByText('Persona desactivada').waitFor();
  await d.getByRole('switch', { name: 'Activar Beto Ruiz' }).waitFor();
  await team(page).getByRole('button', { name: /Beto Ruiz.*Desactivada/ }).waitFor();
  await d.getByRole('button', { name: 'Eliminar' }).click();
  await page.getByRole('dialog', { name: 'Eliminar persona' }).getByRole('button', { name: 'Eliminar' }).click();
  await page.getByText('Persona eliminada').waitFor();
  await team(page).getByRole('button', { name: /Beto Ruiz/ }).waitFor({ state: 'detached' });
  assert.deepEqual((await ipc(s.origin, 'listStaff', [{ includeInactive: true }])).map((m) => m.nombre).sort(), ['Ana', 'Rosa']);

  // The feed lists the staff events; a row opens the member it concerns.
  await settings(page, 'Actividad');
  const feed = page.locator('.activity-feed');
  await feed.getByText('· Desactivó personal').waitFor();
  assert.equal(await feed.getByText('· Agregó personal').count(), 2);
  await feed.locator('.activity-row', { hasText: 'Agregó personal' }).filter({ hasText: 'Ana Díaz' }).click();
  await page.getByRole('dialog', { name: 'Ana Díaz' }).waitFor();
  assert.equal(new URL(page.url()).pathname, '/cuenta/personal');
  assert.equal(new URL(page.url()).searchParams.get('staff'), null);
  await page.getByRole('dialog', { name: 'Ana Díaz' }).getByRole('button', { name: 'Cancelar' }).click();

  // A new branch becomes the active one; deleting it makes Centro active again, and
  // the frames in stock are read for Centro.
  await settings(page, 'Sucursales');
  assert.equal(await page.getByRole('button', { name: 'Eliminar Centro' }).isDisabled(), true);
  await page.getByRole('button', { name: 'Nueva sucursal' }).click();
  d = page.getByRole('dialog', { name: 'Nueva sucursal' });
  await d.getByLabel('Nombre del local').fill('  Norte ');
  await d.getByLabel('Nombre del local').press('Enter');
  await page.getByText('Sucursal creada').waitFor();
  await brand(page, 'Norte');
  await page.getByRole('button', { name: 'Volver' }).click();
  await h1(page, 'Ventas');
  await framesForMamani(page, 'No hay monturas con stock en esta sucursal.');
  await page.getByRole('button', { name: 'Cuenta' }).click();
  await settings(page, 'Sucursales');
  await page.getByRole('button', { name: 'Eliminar Norte' }).click();
  await page.getByRole('dialog', { name: 'Eliminar sucursal' }).getByRole('button', { name: 'Eliminar' }).click();
  await page.getByText('Sucursal eliminada: Norte').waitFor();
  await brand(page, 'Centro');
  assert.equal(await page.getByRole('button', { name: 'Eliminar Centro' }).isDisabled(), true);
  assert.equal(await page.getByRole('button', { name: 'Eliminar Centro' }).getAttribute('title'), 'Debe quedar al menos una sucursal');
  await page.getByRole('button', { name: 'Volver' }).click();
  await framesForMamani(page, 'Ray-Ban');

  // The theme is stored and the next start shows it.
  await page.getByRole('button', { name: 'Cuenta' }).click();
  await settings(page, 'Apariencia');
  await page.getByRole('button', { name: /Noche/ }).click();
  await s.restart();
  await s.page.goto(s.url);
  await h1(s.page, 'Ventas');
  assert.equal(await s.page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'noche');
});

test('with PINs: turning the confirmation on, a sale by a new member, PIN events hidden', async () => {
  const { page } = s;
  await page.goto(`${s.origin}/cuenta/personal`);
  const pinSwitch = page.getByRole('switch', { name: 'Confirmación con PIN' });
  await page.waitForFunction(() => document.querySelector('[role="switch"][aria-label="Confirmación con PIN"]')?.disabled === false);

  // The owner has no PIN yet: it is created here and no elevation is opened.
  await pinSwitch.click();
  let d = page.getByRole('dialog', { name: 'Crear PIN de dueño' });
  await d.getByLabel('PIN de 4 dígitos').pressSequentially('1234');
  await d.getByLabel('Repite el PIN').pressSequentially('1234');
  await d.getByRole('button', { name: 'Guardar y activar' }).click();
  await page.getByText('Confirmación con PIN activada').waitFor();
  assert.equal(await pinSwitch.getAttribute('aria-checked'), 'true');
  assert.equal(await page.getByText('· Administrando').count(), 0);
  await team(page).getByRole('button', { name: /Ana Díaz.*Vendedor/ }).waitFor();

  // Off (after the owner's PIN), then on again: the PIN is asked and the header shows
  // the elevation.
  await pinSwitch.click();
  await ownerPin(page, '1234');
  await page.getByText('Confirmación con PIN desactivada').waitFor();
  await pinSwitch.click();
  await ownerPin(page, '1234');
  await page.getByText('Confirmación con PIN activada').waitFor();
  await page.getByText('· Administrando').waitFor();

  // Ana, created with a PIN, registers a sale; the sale says who sold it.
  await page.locator('.actor-btn').click();
  await page.getByRole('menu', { name: 'Quién usa' }).getByRole('menuitem', { name: 'Bloquear' }).click();
  await page.getByText('· Administrando').waitFor({ state: 'detached' });
  await page.getByRole('button', { name: 'Volver' }).click();
  await h1(page, 'Ventas');
  await page.getByRole('button', { name: 'Nueva venta' }).click();
  d = page.getByRole('dialog', { name: 'Nueva venta' });
  await d.getByLabel('Buscar cliente existente').fill('Mamani');
  await d.getByRole('button', { name: /Jorge Mamani/ }).click();
  await d.getByRole('button', { name: 'Continuar' }).click();
  await d.locator('.item-row', { hasText: 'Ray-Ban' }).click();
  await d.getByRole('button', { name: 'Registrar venta' }).click();
  const prompt = page.getByRole('dialog', { name: 'Confirmación' });
  await prompt.getByRole('radio', { name: /Ana Díaz/ }).click();
  await prompt.getByLabel('PIN', { exact: true }).pressSequentially('2468');
  await page.getByText('Venta registrada · Jorge Mamani').waitFor();
  await page.locator('.sale-row', { hasText: 'Jorge Mamani' }).click();
  d = page.getByRole('dialog', { name: '2140', exact: true });
  await d.getByText('Ana Díaz').first().waitFor();
  await d.getByRole('button', { name: 'Cerrar' }).click();

  // A wrong owner PIN on the activity page leaves only its message, and its event
  // never shows in the feed.
  await page.getByRole('button', { name: 'Cuenta' }).click();
  await settings(page, 'Actividad');
  await page.getByRole('dialog', { name: 'PIN de dueño' }).getByLabel('PIN', { exact: true }).pressSequentially('9999');
  await page.getByRole('alert').filter({ hasText: 'PIN incorrecto' }).waitFor();
  await settings(page, 'Personal');
  await settings(page, 'Actividad');
  await ownerPin(page, '1234');
  const feed = page.locator('.activity-feed');
  await feed.getByText('· Agregó personal').first().waitFor();
  const chips = page.getByRole('tablist', { name: 'Tipo de evento' });
  for (const chip of ['Todos', 'Personal', 'Sesión']) {
    await chips.getByRole('tab', { name: chip }).click();
    await page.waitForFunction(() => !document.querySelector('.activity-feed[aria-busy="true"]'));
    await feed.locator('.activity-row').first().waitFor();
    assert.equal(await feed.getByText('PIN incorrecto').count(), 0, chip);
  }
  await feed.getByText('· Desbloqueó la cuenta').first().waitFor();
  await chips.getByRole('tab', { name: 'Personal' }).click();
  await feed.getByText('· Desbloqueó la cuenta').first().waitFor({ state: 'detached' });
  await feed.locator('.activity-row', { hasText: 'Agregó personal' }).filter({ hasText: 'Ana Díaz' }).click();
  await page.getByRole('dialog', { name: 'Ana Díaz' }).waitFor();
});

test('signing out of the multi-shop mode returns to the login and forgets the session', async () => {
  const service = await startStandIn({ refuse: ['op-luna'] });
  const dataDir = tempDir('zelmora-e2e-data-');
  const profileDir = tempDir('zelmora-e2e-profile-');
  const server = await startServe(dataDir, ['--remote-url', service.url]);
  const browser = await launchBrowser(profileDir, server.origin);
  try {
    const { page } = browser;
    await page.goto(server.url);
    await signIn(page, STANDIN_EMAIL, STANDIN_PASSWORD);
    await page.getByRole('heading', { name: 'Elige óptica' }).waitFor();
    await page.getByRole('button', { name: 'Óptica Sol' }).click();
    await h1(page, 'Ventas');

    // A refused switch to the other óptica says why and changes nothing.
    await page.getByRole('button', { name: 'Óptica Sol, sucursal Miraflores' }).click();
    const menu = page.getByRole('menu', { name: 'Óptica y sucursal' });
    await menu.getByRole('menuitemradio', { name: 'Óptica Luna' }).click();
    await menu.getByRole('alert').filter({ hasText: 'Sin acceso a esta óptica' }).waitFor();
    await page.keyboard.press('Escape');
    assert.equal(await ipc(server.origin, 'store.get', ['active_optica_id']), 'op-sol');

    await page.getByRole('button', { name: 'Cuenta' }).click();
    await h1(page, 'Cuenta');
    await page.getByText(STANDIN_EMAIL).waitFor();
    await page.getByRole('button', { name: 'Cerrar sesión' }).click();
    await page.getByRole('heading', { name: 'Iniciar sesión' }).waitFor();
    const logout = service.requests.filter((r) => r.method === 'POST' && r.path === '/auth/logout');
    assert.equal(logout.length, 1);
    assert.equal(logout[0].authorization, 'Bearer sesion-1');
    assert.equal(await ipc(server.origin, 'store.get', ['active_optica_id']), null);
    // The session token never reaches the page; that it is gone shows in the next start,
    // which asks the service nothing (with a token it would read /me).
    const before = service.requests.length;
    await page.reload();
    await page.getByRole('heading', { name: 'Iniciar sesión' }).waitFor();
    assert.equal(service.requests.length, before, 'a start without a session asks the service nothing');
    assert.deepEqual(browser.foreign, []);
  } finally {
    await browser.context.close().catch(() => {});
    await server.stop();
    await service.close();
    rmSync(dataDir, { recursive: true, force: true });
    rmSync(profileDir, { recursive: true, force: true });
  }
});

test('nothing was requested from outside the host', () => {
  assert.deepEqual(s.foreign, []);
});
