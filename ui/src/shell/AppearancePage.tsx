// "Tema": one button per theme with a preview in that theme's own colours.
import { THEMES } from './theme';
import { useTheme } from './ThemeProvider';

export function AppearancePage() {
  const { theme, setTheme } = useTheme();
  return (
    <section className="account-block" aria-labelledby="tema-title">
      <h2 id="tema-title" className="block-title">Tema</h2>
      <div className="card theme-card">
        {THEMES.map((t) => (
          <button
            key={t.id}
            type="button"
            className={theme === t.id ? 'theme-option is-current' : 'theme-option'}
            aria-pressed={theme === t.id}
            onClick={() => setTheme(t.id)}
          >
            <span className="theme-preview" style={{ background: t.preview.parchment }} aria-hidden="true">
              <span className="swatch" style={{ background: t.preview.ink }} />
              <span className="swatch swatch-page" style={{ background: t.preview.parchment, borderColor: t.preview.ink }} />
              <span className="swatch" style={{ background: t.preview.amber }} />
            </span>
            <span className="theme-text">
              <strong>{t.label}</strong>
              <span className="muted">{t.description}</span>
            </span>
          </button>
        ))}
      </div>
    </section>
  );
}
