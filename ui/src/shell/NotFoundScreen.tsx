// A path that matches no screen: says so plainly and offers the way back, so it can
// never be read as an empty list of the shop's own data.
import { Link, useLocation } from 'react-router';

export function NotFoundScreen() {
  const { pathname } = useLocation();
  return (
    <section className="screen" aria-labelledby="screen-title">
      <div className="screen-head">
        <h1 id="screen-title">Página no encontrada</h1>
      </div>
      <div className="not-found">
        <p className="muted">
          La dirección <code>{pathname}</code> no corresponde a ninguna pantalla del programa.
        </p>
        <p>
          <Link to="/ventas">Ir a Ventas</Link>
        </p>
      </div>
    </section>
  );
}
