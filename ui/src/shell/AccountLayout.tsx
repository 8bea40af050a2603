// The account area: its own navigation and a "Volver" button back to the last
// working screen.
import { NavLink, Outlet, useNavigate, useOutletContext } from 'react-router';
import { ArrowLeft } from 'lucide-react';
import { Button } from '../common/Button';
import type { ShellOutletContext } from './Shell';

const PAGES = [
  { to: '/cuenta/opticas', label: 'Óptica' },
  { to: '/cuenta/sucursales', label: 'Sucursales' },
  { to: '/cuenta/personal', label: 'Personal' },
  { to: '/cuenta/actividad', label: 'Actividad' },
  { to: '/cuenta/apariencia', label: 'Apariencia' },
];

export function AccountLayout() {
  const { lastWorkPath } = useOutletContext<ShellOutletContext>();
  const navigate = useNavigate();
  return (
    <div className="account">
      <aside className="account-side">
        <Button variant="ghost" onClick={() => navigate(lastWorkPath)}>
          <ArrowLeft size={16} aria-hidden="true" />
          Volver
        </Button>
        <nav className="account-nav" aria-label="Cuenta">
          {PAGES.map((p) => (
            <NavLink key={p.to} to={p.to} className={({ isActive }) => (isActive ? 'account-link is-active' : 'account-link')}>
              {p.label}
            </NavLink>
          ))}
        </nav>
      </aside>
      <div className="account-main">
        <Outlet context={{ lastWorkPath } satisfies ShellOutletContext} />
      </div>
    </div>
  );
}
