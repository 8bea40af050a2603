// The path table. Every path is a child of the shell; the account paths are children
// of the account layout. Redirects replace, so the redirecting path leaves no entry.
import { Navigate, type RouteObject } from 'react-router';
import { Shell } from './Shell';
import { AccountLayout } from './AccountLayout';
import { NotFoundScreen } from './NotFoundScreen';
import { lazyScreen } from './lazyScreen';
import { ACCOUNT_HOME, ACCOUNT_PAGES } from './accountPages';

// Each screen is a chunk of its own (see lazyScreen.tsx); the shell stays in the first.
const VentasScreen = lazyScreen(() => import('../screens/ventas/VentasScreen').then((m) => m.VentasScreen));
const ClientesScreen = lazyScreen(() => import('../screens/clientes/ClientesScreen').then((m) => m.ClientesScreen));
const InventarioScreen = lazyScreen(() => import('../screens/inventario/InventarioScreen').then((m) => m.InventarioScreen));
const CountScreen = lazyScreen(() => import('../screens/inventario/CountScreen').then((m) => m.CountScreen));
const MovimientosScreen = lazyScreen(() => import('../screens/movimientos/MovimientosScreen').then((m) => m.MovimientosScreen));
const CatalogoScreen = lazyScreen(() => import('../screens/catalogo/CatalogoScreen').then((m) => m.CatalogoScreen));
const EncargosScreen = lazyScreen(() => import('../screens/encargos/EncargosScreen').then((m) => m.EncargosScreen));
const CajaScreen = lazyScreen(() => import('../screens/caja/CajaScreen').then((m) => m.CajaScreen));

export const routes: RouteObject[] = [
  {
    path: '/',
    element: <Shell />,
    children: [
      { index: true, element: <Navigate to="/ventas" replace /> },
      { path: 'clientes', element: <ClientesScreen /> },
      { path: 'ventas', element: <VentasScreen /> },
      { path: 'encargos', element: <EncargosScreen /> },
      { path: 'caja', element: <CajaScreen /> },
      { path: 'ingreso', element: <Navigate to="/inventario?ingreso=1" replace /> },
      { path: 'inventario', element: <InventarioScreen /> },
      { path: 'inventario/conteo', element: <CountScreen /> },
      { path: 'catalogo', element: <CatalogoScreen /> },
      { path: 'movimientos', element: <MovimientosScreen /> },
      {
        path: 'cuenta',
        element: <AccountLayout />,
        children: ACCOUNT_PAGES.map((p) =>
          p.to === ACCOUNT_HOME ? { index: true, element: p.element } : { path: p.to.slice(ACCOUNT_HOME.length + 1), element: p.element },
        ),
      },
      { path: 'sucursales', element: <Navigate to="/cuenta/sucursales" replace /> },
      { path: 'ajustes', element: <Navigate to="/cuenta" replace /> },
      { path: '*', element: <NotFoundScreen /> },
    ],
  },
];
