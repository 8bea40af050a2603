// The three colour themes. Only colours change between them; the variables live in
// styles/themes.css under [data-theme].

export type ThemeId = 'clasico' | 'liso' | 'noche';

export const THEMES: readonly { id: ThemeId; label: string; description: string; preview: { ink: string; parchment: string; amber: string } }[] = [
  { id: 'clasico', label: 'Clásico', description: 'Pergamino y tinta, el aspecto original.', preview: { ink: '#1a1a2e', parchment: '#f5f0e6', amber: '#d4a853' } },
  { id: 'liso', label: 'Liso', description: 'Grises fríos y superficies claras.', preview: { ink: '#1e293b', parchment: '#f1f5f9', amber: '#c4a35a' } },
  { id: 'noche', label: 'Noche', description: 'Fondos oscuros y texto claro.', preview: { ink: '#f0ebe1', parchment: '#16161f', amber: '#d4a853' } },
];

export function readThemeId(stored: string | null | undefined): ThemeId {
  return stored === 'clasico' || stored === 'liso' || stored === 'noche' ? stored : 'liso';
}

// The page document's inline script reads this copy when the core cannot be asked
// synchronously, so the last choice still colours the very first paint.
export const THEME_MIRROR_KEY = 'zelmora_theme';

// The theme to start with: the stored one; when the store cannot be read (the start is
// failing) the page's own copy of the last choice, so the failure screen shows in the
// colours the person chose rather than the default's.
export async function startTheme(readStored: () => Promise<string | null>): Promise<ThemeId> {
  try {
    return readThemeId(await readStored());
  } catch {
    try {
      return readThemeId(localStorage.getItem(THEME_MIRROR_KEY));
    } catch {
      return readThemeId(null);
    }
  }
}

export function applyTheme(id: ThemeId, root: HTMLElement = document.documentElement): void {
  root.setAttribute('data-theme', id);
  try {
    localStorage.setItem(THEME_MIRROR_KEY, id);
  } catch {
    // Storage may be unavailable; the core's store remains the source of truth.
  }
}
