// The path table. Every path is a child of the shell; the account paths are children
// of the account layout. Redirects replace, so the redirecting path leaves no entry.
import { Navigate, type RouteObject } from 'react-router';
import { Shell } from './Shell';
import { AccountLayout } from './AccountLayout';
import { NotFoundScreen } from './NotFoundScreen';
import { VentasScreen } from '../screens/ventas/VentasScreen';
import { ClientesScreen } from '../screens/clientes/ClientesScreen';
import { InventarioScreen } from '../screens/inventario/InventarioScreen';
import { CountScreen } from '../screens/inventario/CountScreen';
import { MovimientosScreen } from '../screens/movimientos/MovimientosScreen';
import { CatalogoScreen } from '../screens/catalogo/CatalogoScreen';
import { ACCOUNT_HOME, ACCOUNT_PAGES } from './accountPages';
import { EncargosScreen } from '../screens/encargos/EncargosScreen';

export const routes: RouteObject[] = [
  {
    path: '/',
    element: <Shell />,
    children: [
      { index: true, element: <Navigate to="/ventas" replace /> },
      { path: 'clientes', element: <ClientesScreen /> },
      { path: 'ventas', element: <VentasScreen /> },
      { path: 'encargos', element: <EncargosScreen /> },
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
