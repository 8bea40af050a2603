// The theme a start applies: the store's answer, or the page's mirror when the store
// cannot be read (a failed start must not repaint the screen in the default theme).
import { afterEach, describe, expect, it } from 'vitest';
import { THEME_MIRROR_KEY, startTheme } from './theme';

afterEach(() => localStorage.clear());

describe('startTheme', () => {
  it.each([
    ['the stored theme', async () => 'clasico', 'clasico'],
    ['the default when the store has none (the store decides, not the mirror)', async () => null, 'liso'],
    ['the mirror when the store cannot be read', async () => { throw new Error('sin núcleo'); }, 'noche'],
  ])('%s', async (_label, read, expected) => {
    localStorage.setItem(THEME_MIRROR_KEY, 'noche');
    expect(await startTheme(read as () => Promise<string | null>)).toBe(expected);
  });
});
