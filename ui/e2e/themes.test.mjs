// Themes switch at once and the next start paints the loading screen in the choice.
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

const rootTheme = (page) => page.evaluate(() => document.documentElement.getAttribute('data-theme'));
const background = (page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);

test('themes switch at once and survive a restart', async () => {
  const { page } = s;
  await page.goto(s.url);
  await page.getByRole('heading', { name: 'Configura tu óptica' }).waitFor();
  await completeSetup(page);
  await page.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  await page.goto(`${s.origin}/cuenta/apariencia`);
  await page.getByRole('button', { name: /Noche/ }).click();
  assert.equal(await rootTheme(page), 'noche');
  assert.equal(await background(page), 'rgb(22, 22, 31)');
  assert.equal(await page.getByRole('button', { name: /Noche/ }).getAttribute('aria-pressed'), 'true');

  await s.restart();
  const next = s.page;
  // The inline script of the document has applied the theme before any module ran.
  await next.goto(s.url, { waitUntil: 'commit' });
  await next.waitForSelector('.boot-screen, .shell', { state: 'attached' });
  assert.equal(await rootTheme(next), 'noche');
  await next.getByRole('heading', { level: 1, name: 'Ventas' }).waitFor();
  assert.equal(await rootTheme(next), 'noche');
});

test('nothing was requested from outside the host', () => {
  assert.deepEqual(s.foreign, []);
});
