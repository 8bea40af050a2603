// Takes screenshots of the main states in the three themes into ui/e2e-screens/, for
// a person to look at (not a test). Usage: node e2e/screens.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { session, completeSetup, ipc, screenshotsDir } from './harness.mjs';

const THEMES = [['liso', 'Liso'], ['clasico', 'Clásico'], ['noche', 'Noche']];

// ZELMORA_MOCK=1 looks at the page over the in-memory stand-in instead of the core.
const mock = process.env.ZELMORA_MOCK ? { kind: 'setup' } : undefined;
const s = await session({ mock });
try {
  mkdirSync(screenshotsDir, { recursive: true });
  const page = s.page;
  const shot = (name) => page.screenshot({ path: path.join(screenshotsDir, `${name}.png`) });
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await page.getByRole('button', { name: 'Empezar' }).click();
  await shot('liso-wizard-error');
  await completeSetup(page, { optica: 'Óptica Visión Total', sucursal: 'Miraflores' });
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  if (mock) s.mockState.requirePin = true;
  else await ipc(s.origin, 'setRequirePin', [true]);
  await page.reload();
  await page.getByRole('heading', { name: 'Crea tu PIN de dueño' }).waitFor();
  await page.getByLabel('PIN de 4 dígitos').fill('12');
  await shot('liso-owner-pin');
  await page.getByLabel('PIN de 4 dígitos').fill('1234');
  await page.getByLabel('Repite el PIN').fill('1234');
  await page.getByRole('button', { name: 'Guardar PIN' }).click();
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  for (const [id, label] of THEMES) {
    await page.goto(`${s.origin}/cuenta/apariencia`);
    await page.getByRole('button', { name: new RegExp(label) }).click();
    await page.waitForTimeout(150);
    await shot(`${id}-apariencia`);
    await page.goto(`${s.origin}/cuenta/actividad`);
    const dialog = page.getByRole('dialog', { name: 'PIN de dueño' });
    if (await dialog.isVisible().catch(() => false) || (await dialog.waitFor({ timeout: 3000 }).then(() => true, () => false))) {
      await dialog.getByLabel('PIN', { exact: true }).pressSequentially('12');
      await shot(`${id}-prompt`);
      await dialog.getByLabel('PIN', { exact: true }).pressSequentially('34');
      await dialog.waitFor({ state: 'detached' });
    }
    await page.goto(`${s.origin}/catalogo`);
    await page.getByRole('heading', { level: 1, name: 'Catálogo' }).waitFor();
    await page.locator('.actor-btn').click();
    await shot(`${id}-actor-menu`);
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: /Óptica Visión Total/ }).click();
    await shot(`${id}-brand-menu`);
    await page.keyboard.press('Escape');
  }
  console.log(`Capturas en ${screenshotsDir}`);
} finally {
  await s.close();
}
