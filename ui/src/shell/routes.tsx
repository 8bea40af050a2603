// The path table. Every path is a child of the shell; the account paths are children
// of the account layout. Redirects replace, so the redirecting path leaves no entry.
import { Navigate, type RouteObject } from 'react-router';
import { Shell } from './Shell';
import { AccountLayout } from './AccountLayout';
import { AppearancePage } from './AppearancePage';
import { PlaceholderScreen } from './PlaceholderScreen';
import { AccountPlaceholder } from './AccountPlaceholder';
import { ActivityGate } from './ActivityGate';
import { VentasScreen } from '../screens/ventas/VentasScreen';
import { ClientesScreen } from '../screens/clientes/ClientesScreen';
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
      { path: 'inventario', element: <PlaceholderScreen title="Inventario" /> },
      { path: 'catalogo', element: <PlaceholderScreen title="Catálogo" /> },
      { path: 'movimientos', element: <PlaceholderScreen title="Movimientos" /> },
      {
        path: 'cuenta',
        element: <AccountLayout />,
        children: [
          { index: true, element: <AccountPlaceholder /> },
          { path: 'personal', element: <AccountPlaceholder /> },
          { path: 'actividad', element: <ActivityGate /> },
          { path: 'opticas', element: <AccountPlaceholder /> },
          { path: 'sucursales', element: <AccountPlaceholder /> },
          { path: 'apariencia', element: <AppearancePage /> },
        ],
      },
      { path: 'sucursales', element: <Navigate to="/cuenta/sucursales" replace /> },
      { path: 'ajustes', element: <Navigate to="/cuenta" replace /> },
      { path: '*', element: <PlaceholderScreen title="Página no encontrada" /> },
    ],
  },
];
