// Screenshots of every account page and its dialogs in the three themes, at the
// window's usual size and at 900 px (where the account layout stacks), into
// ui/e2e-screens/, for a person to look at (not a test). Usage: node e2e/account-screens.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { session, completeSetup, ipc, screenshotsDir } from './harness.mjs';

const THEMES = [['liso', 'Liso'], ['clasico', 'Clásico'], ['noche', 'Noche']];

const s = await session();
try {
  mkdirSync(screenshotsDir, { recursive: true });
  const page = s.page;
  const shot = (name) => page.screenshot({ path: path.join(screenshotsDir, `account-${name}.png`) });
  const nav = (name) => page.getByRole('navigation', { name: 'Ajustes' }).getByRole('link', { name }).click();
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page, { optica: 'Óptica Visión Total', sucursal: 'Miraflores' });
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();

  // A shop with some staff, a second branch, data and events.
  await ipc(s.origin, 'createStaff', [{ nombre: 'Ana', apellido: 'Díaz Paredes', role: 'vendedor', pin: '2468', telefono: '987654321', dni: '45871236' }]);
  await ipc(s.origin, 'createStaff', [{ nombre: 'Carmen', apellido: 'Rojas', role: 'optometra', pin: '1357' }]);
  const beto = await ipc(s.origin, 'createStaff', [{ nombre: 'Beto', apellido: 'Ruiz', role: 'vendedor', pin: '9753' }]);
  await ipc(s.origin, 'patchStaff', [beto.id, { activo: 0 }]);
  await ipc(s.origin, 'createSucursal', ['San Isidro']);
  await ipc(s.origin, 'setOpticaEmail', ['contacto@visiontotal.pe']);
  await ipc(s.origin, 'setOpticaTelefono', ['014567890']);
  await ipc(s.origin, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  await page.reload();

  for (const [id, label] of THEMES) {
    await page.goto(`${s.origin}/cuenta/apariencia`);
    await page.getByRole('button', { name: new RegExp(label) }).click();
    await page.waitForTimeout(150);
    await shot(`${id}-apariencia`);
    await nav('Cuenta');
    await page.getByRole('button', { name: 'Cerrar sesión' }).waitFor();
    await shot(`${id}-home`);
    await nav('Personal');
    await page.getByRole('group', { name: 'Equipo' }).waitFor();
    await shot(`${id}-personal`);
    await page.getByRole('group', { name: 'Equipo' }).getByRole('button', { name: /Ana Díaz/ }).click();
    let d = page.getByRole('dialog', { name: 'Ana Díaz Paredes' });
    await d.waitFor();
    await shot(`${id}-persona-datos`);
    await d.getByRole('tab', { name: 'Acceso' }).click();
    await shot(`${id}-persona-acceso`);
    await d.getByRole('switch', { name: /Desactivar/ }).click();
    await page.getByRole('dialog', { name: 'Desactivar persona' }).waitFor();
    await shot(`${id}-persona-desactivar`);
    await page.getByRole('dialog', { name: 'Desactivar persona' }).getByRole('button', { name: 'Cancelar' }).click();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Nueva persona' }).click();
    d = page.getByRole('dialog', { name: 'Nueva persona' });
    await d.getByLabel('Nombre', { exact: true }).fill('Rosa');
    await d.getByRole('button', { name: 'Crear' }).waitFor();
    await shot(`${id}-persona-nueva`);
    await page.keyboard.press('Escape');
    await page.getByRole('switch', { name: 'Confirmación con PIN' }).click();
    await page.getByRole('dialog', { name: 'Crear PIN de dueño' }).waitFor();
    await page.getByRole('button', { name: 'Guardar y activar' }).click();
    await shot(`${id}-owner-pin`);
    await page.keyboard.press('Escape');
    await nav('Actividad');
    await page.locator('.activity-row').first().waitFor();
    await shot(`${id}-actividad`);
    await nav('Óptica');
    await page.getByLabel('Teléfono').waitFor();
    await page.getByLabel('Correo').fill('contacto@visiontotal');
    await page.getByRole('button', { name: 'Guardar' }).click();
    await shot(`${id}-optica`);
    await nav('Sucursales');
    await page.getByRole('button', { name: 'Editar Miraflores' }).waitFor();
    await shot(`${id}-sucursales`);
    await page.getByRole('button', { name: 'Nueva sucursal' }).click();
    await shot(`${id}-sucursal-nueva`);
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Eliminar San Isidro' }).click();
    await shot(`${id}-sucursal-eliminar`);
    await page.keyboard.press('Escape');
  }
  // The stacked layout of a narrow window, and a path that matches no screen.
  await page.setViewportSize({ width: 900, height: 700 });
  await nav('Personal');
  await page.getByRole('group', { name: 'Equipo' }).waitFor();
  await shot('narrow-personal');
  await page.goto(`${s.origin}/no-existe`);
  await page.getByRole('heading', { level: 1, name: 'Página no encontrada' }).waitFor();
  await shot('not-found');
  console.log(`Capturas en ${screenshotsDir}`);
} finally {
  await s.close();
}
