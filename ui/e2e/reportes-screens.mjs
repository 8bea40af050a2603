// Screenshots of Reportes on the demo shop into ui/e2e-screens/, for a person to look at
// (not a test): the whole page with its charts and tables in the three themes, after a
// few more sales and payments of today so the charts have bars.
// Usage: node e2e/reportes-screens.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { completeSetup, screenshotsDir } from './harness.mjs';
import { counterSession, call } from './counter-harness.mjs';

const THEMES = [['liso', 'Liso'], ['clasico', 'Clásico'], ['noche', 'Noche']];

const s = await counterSession();
try {
  mkdirSync(screenshotsDir, { recursive: true });
  const { page } = s;
  await page.setViewportSize({ width: 1280, height: 800 });
  const shot = (name, fullPage = false) => page.screenshot({ path: path.join(screenshotsDir, `reportes-${name}.png`), fullPage });
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  await call(s, 'store.set', ['optica_current_staff:local-optica', 'local-dueno']);
  for (const [id, label] of THEMES) {
    await page.goto(`${s.origin}/cuenta/apariencia`);
    await page.getByRole('button', { name: new RegExp(label) }).click();
    await page.waitForTimeout(150);
    await page.goto(`${s.origin}/cuenta/reportes`);
    await page.getByRole('heading', { name: 'Ventas y cobros' }).waitFor();
    await page.locator('.report-controls select').first().selectOption('anio');
    await page.locator('.report-chart canvas').first().waitFor();
    await page.waitForTimeout(400);
    await shot(`${id}`);
    await shot(`${id}-todo`, true);
  }
  console.log(`Capturas en ${screenshotsDir}`);
} finally {
  await s.close();
}
