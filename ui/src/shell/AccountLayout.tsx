// The account area: "Volver" back to the last working screen, the "Ajustes"
// navigation, and the page pane under a heading named after the current entry.
import { NavLink, Outlet, useLocation, useNavigate, useOutletContext } from 'react-router';
import { ArrowLeft } from 'lucide-react';
import { Button } from '../common/Button';
import { ACCOUNT_PAGES, accountTitle, isActiveAccountPage } from './accountPages';
import type { ShellOutletContext } from './Shell';

export function AccountLayout() {
  const outlet = useOutletContext<ShellOutletContext | undefined>();
  const lastWorkPath = outlet?.lastWorkPath || '/';
  const navigate = useNavigate();
  const { pathname } = useLocation();
  return (
    <div className="account">
      <aside className="account-side">
        <Button variant="ghost" onClick={() => navigate(lastWorkPath)}>
          <ArrowLeft size={16} aria-hidden="true" />
          Volver
        </Button>
        <nav className="account-nav" aria-label="Ajustes">
          {ACCOUNT_PAGES.map((p) => {
            const active = isActiveAccountPage(p, pathname);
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
        <h1 id="account-title" className="account-title">{accountTitle(pathname)}</h1>
        <Outlet context={{ lastWorkPath } satisfies ShellOutletContext} />
      </section>
    </div>
  );
}
