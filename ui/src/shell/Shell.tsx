// The frame of the working application: offline banner, header (brand menu, actor
// switcher, account button), the two-level navigation, and the main area, which is
// rebuilt whenever the active óptica or branch changes. Keeps `lastWorkPath` and the
// section memory, and acts on the account and navigation shortcuts.
import { useEffect, useEffectEvent, useRef, useState } from 'react';
import { NavLink, Outlet, useLocation, useNavigate } from 'react-router';
import { Settings } from 'lucide-react';
import { OfflineBanner } from './OfflineBanner';
import { BrandMenu } from './BrandMenu';
import { ActorSwitcher } from '../start/ActorSwitcher';
import { SECTIONS, isAccountPath, pathMatches, sectionOf } from './sections';
import { useShortcuts } from './ShortcutProvider';
import { shortcutTarget } from './shortcuts';
import { useSucursal } from './SucursalProvider';
import { useMenus } from './useMenus';

export interface ShellOutletContext {
  lastWorkPath: string;
}

export function Shell() {
  const location = useLocation();
  const navigate = useNavigate();
  const path = location.pathname;
  const onAccount = isAccountPath(path);
  const section = sectionOf(path);
  const { format, resolve } = useShortcuts();
  const shop = useSucursal();
  const menus = useMenus(path + location.search);

  // The last working screen follows every working path as it is shown.
  const [lastWorkPath, setLastWorkPath] = useState('/ventas');
  const here = path + location.search;
  if (!onAccount && lastWorkPath !== here) setLastWorkPath(here);
  const memory = useRef<Record<string, string>>({});
  useEffect(() => {
    if (section) memory.current[section.label] = path;
  }, [path, section]);

  // The page's title is the shop's name once it is known: the Windows program's window
  // (the browser in app mode) shows it as its title, and a browser tab shows which shop.
  useEffect(() => {
    if (!shop.opticaNombre) return;
    const before = document.title;
    document.title = shop.opticaNombre;
    return () => {
      document.title = before;
    };
  }, [shop.opticaNombre]);

  const toggleAccount = () => navigate(onAccount ? lastWorkPath : '/cuenta');
  const toggleAccountByKey = useEffectEvent(toggleAccount);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const id = resolve(e);
      if (!id) return;
      if (id === 'settings') {
        e.preventDefault();
        toggleAccountByKey();
        return;
      }
      const target = shortcutTarget(id);
      if (target && id.startsWith('nav.')) {
        e.preventDefault();
        navigate(target);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [resolve, navigate]);

  const settingsTip = format('settings');

  return (
    <div className="shell">
      <OfflineBanner />
      <header className="shell-header">
        <div className="header-top">
          <BrandMenu
            open={menus.open === 'brand'}
            onToggle={() => menus.toggle('brand')}
            onClose={menus.close}
            areaRef={menus.brandRef}
            onAccountPath={onAccount}
            lastWorkPath={lastWorkPath}
          />
          <div className="header-right">
            <ActorSwitcher open={menus.open === 'actor'} onToggle={() => menus.toggle('actor')} onClose={menus.close} areaRef={menus.actorRef} />
            <button
              type="button"
              className={onAccount ? 'account-btn is-active' : 'account-btn'}
              aria-label="Cuenta"
              title={settingsTip || undefined}
              aria-current={onAccount ? 'page' : undefined}
              onClick={toggleAccount}
            >
              <Settings size={18} aria-hidden="true" />
            </button>
          </div>
        </div>
        {!onAccount && (
          <div className="header-nav">
            <nav className="section-tabs" aria-label="Secciones">
              {SECTIONS.map((s) => {
                const active = section?.label === s.label;
                const Icon = s.icon;
                return (
                  <button
                    key={s.label}
                    type="button"
                    className={active ? 'section-tab is-active' : 'section-tab'}
                    aria-current={active ? 'true' : undefined}
                    onClick={() => {
                      if (active) return;
                      navigate(memory.current[s.label] ?? s.home);
                    }}
                  >
                    <Icon size={16} aria-hidden="true" />
                    {s.label}
                  </button>
                );
              })}
            </nav>
            {section && (
              <nav className="section-items" aria-label={section.label}>
                {section.items.map((item) => {
                  const Icon = item.icon;
                  const current = pathMatches(item.to, path) || (path === '/ingreso' && item.to === '/inventario');
                  const tip = format(item.shortcutId);
                  return (
                    <NavLink
                      key={item.to}
                      to={item.to}
                      end={false}
                      className={current ? 'section-link is-active' : 'section-link'}
                      aria-current={current ? 'page' : undefined}
                      title={tip || undefined}
                    >
                      <Icon size={16} aria-hidden="true" />
                      {item.label}
                    </NavLink>
                  );
                })}
              </nav>
            )}
          </div>
        )}
      </header>
      <main className="shell-main" key={`${shop.opticaId ?? ''}|${shop.sucursalId ?? ''}`}>
        <Outlet context={{ lastWorkPath } satisfies ShellOutletContext} />
      </main>
    </div>
  );
}
