// The current theme: applied to the root element at once and stored per installation.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import { applyTheme, type ThemeId } from './theme';
import { KEYS, storeSet } from '../ipc/clientStore';

interface ThemeContextValue {
  theme: ThemeId;
  setTheme(id: ThemeId): void;
}

const ThemeContext = createContext<ThemeContextValue | null>(null);

export function ThemeProvider({ initial, children }: { initial: ThemeId; children: ReactNode }) {
  const [theme, setThemeState] = useState<ThemeId>(initial);
  const setTheme = useCallback((id: ThemeId) => {
    applyTheme(id);
    setThemeState(id);
    storeSet(KEYS.theme, id).catch(() => {});
  }, []);
  const value = useMemo(() => ({ theme, setTheme }), [theme, setTheme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  const ctx = useContext(ThemeContext);
  if (!ctx) throw new Error('ThemeProvider missing');
  return ctx;
}
