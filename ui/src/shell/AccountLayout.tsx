// The account area: "Volver" back to the last working screen, the "Ajustes"
// navigation, and the page pane under a heading named after the current entry.
import { NavLink, Outlet, useLocation, useNavigate, useOutletContext } from 'react-router';
import { ArrowLeft, ClipboardList, Building2, Palette, Store, User, Users, type LucideIcon } from 'lucide-react';
import { Button } from '../common/Button';
import type { ShellOutletContext } from './Shell';

const PAGES: { to: string; label: string; icon: LucideIcon }[] = [
  { to: '/cuenta', label: 'Cuenta', icon: User },
  { to: '/cuenta/personal', label: 'Personal', icon: Users },
  { to: '/cuenta/actividad', label: 'Actividad', icon: ClipboardList },
  { to: '/cuenta/opticas', label: 'Óptica', icon: Store },
  { to: '/cuenta/sucursales', label: 'Sucursales', icon: Building2 },
  { to: '/cuenta/apariencia', label: 'Apariencia', icon: Palette },
];

export function AccountLayout() {
  const outlet = useOutletContext<ShellOutletContext | undefined>();
  const lastWorkPath = outlet?.lastWorkPath || '/';
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const title = PAGES.find((p) => p.to === pathname)?.label ?? 'Cuenta';
  return (
    <div className="account">
      <aside className="account-side">
        <Button variant="ghost" onClick={() => navigate(lastWorkPath)}>
          <ArrowLeft size={16} aria-hidden="true" />
          Volver
        </Button>
        <nav className="account-nav" aria-label="Ajustes">
          {PAGES.map((p) => {
            const active = pathname === p.to || (p.to !== '/cuenta' && pathname.startsWith(p.to + '/'));
            const Icon = p.icon;
            return (
              <NavLink key={p.to} to={p.to} end className={active ? 'account-link is-active' : 'account-link'} aria-current={active ? 'page' : undefined}>
                <Icon size={16} aria-hidden="true" />
                {p.label}
              </NavLink>
            );
          })}
        </nav>
      </aside>
      <section className="account-main" aria-labelledby="account-title">
        <h1 id="account-title" className="account-title">{title}</h1>
        <Outlet context={{ lastWorkPath } satisfies ShellOutletContext} />
      </section>
    </div>
  );
}
