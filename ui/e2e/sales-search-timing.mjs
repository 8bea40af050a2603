// Times the sales search as a person meets it: from the last key typed to the list
// holding only rows that match, measured inside the page, plus the duration of the
// searchHistorial call behind it. Reported by the tests, never asserted.
export async function measureSalesSearch(page, text, { timeout = 30_000 } = {}) {
  const box = page.getByLabel('Buscar ventas');
  await box.fill('');
  await page.waitForFunction(() => document.querySelectorAll('.ventas .sale-row').length > 1);
  await page.evaluate((expected) => {
    const m = { last: 0, done: 0 };
    window.__searchTiming = m;
    const input = document.querySelector('input[aria-label="Buscar ventas"]');
    input.addEventListener('keydown', () => {
      m.last = performance.now();
    });
    const check = () => {
      const rows = [...document.querySelectorAll('.ventas .sale-row')];
      if (m.last && !m.done && input.value === expected && rows.length > 0 && rows.every((r) => r.textContent.includes(expected))) {
        m.done = performance.now();
      }
    };
    new MutationObserver(check).observe(document.querySelector('.ventas'), { childList: true, subtree: true, characterData: true });
  }, text);
  await box.pressSequentially(text, { delay: 25 });
  await page.waitForFunction(() => window.__searchTiming.done > 0, null, { timeout });
  return page.evaluate(() => {
    const m = window.__searchTiming;
    const reads = performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/ipc/searchHistorial'));
    const read = reads.at(-1);
    return { total: m.done - m.last, read: read ? read.duration : NaN };
  });
}
