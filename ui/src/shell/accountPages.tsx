// The account area's pages, in navigation order. The account layout draws its
// "Ajustes" navigation and its heading from this list, and the path table makes one
// child route per entry, so a new page is one more line here.
import type { ReactNode } from 'react';
import { BarChart3, Building2, ClipboardList, DatabaseBackup, Palette, Store, User, Users, type LucideIcon } from 'lucide-react';
import { lazyScreen } from './lazyScreen';
import '../screens/cuenta/cuenta.css';

// Each page is a chunk of its own (lazyScreen.tsx), fetched when first shown.
const AppearancePage = lazyScreen(() => import('./AppearancePage').then((m) => m.AppearancePage));
const CuentaHome = lazyScreen(() => import('../screens/cuenta/CuentaHome').then((m) => m.CuentaHome));
const PersonalPage = lazyScreen(() => import('../screens/cuenta/PersonalPage').then((m) => m.PersonalPage));
const ActividadPage = lazyScreen(() => import('../screens/cuenta/ActividadPage').then((m) => m.ActividadPage));
const OpticaPage = lazyScreen(() => import('../screens/cuenta/OpticaPage').then((m) => m.OpticaPage));
const SucursalesPage = lazyScreen(() => import('../screens/cuenta/SucursalesPage').then((m) => m.SucursalesPage));
const DatosPage = lazyScreen(() => import('../screens/datos/DatosPage').then((m) => m.DatosPage));
// The charts' library comes with this page's chunk alone.
const ReportesPage = lazyScreen(() => import('../screens/reportes/ReportesPage').then((m) => m.ReportesPage));

export interface AccountPage {
  to: string;
  label: string;
  icon: LucideIcon;
  element: ReactNode;
}

export const ACCOUNT_HOME = '/cuenta';

export const ACCOUNT_PAGES: readonly AccountPage[] = [
  { to: ACCOUNT_HOME, label: 'Cuenta', icon: User, element: <CuentaHome /> },
  { to: '/cuenta/personal', label: 'Personal', icon: Users, element: <PersonalPage /> },
  { to: '/cuenta/actividad', label: 'Actividad', icon: ClipboardList, element: <ActividadPage /> },
  { to: '/cuenta/reportes', label: 'Reportes', icon: BarChart3, element: <ReportesPage /> },
  { to: '/cuenta/opticas', label: 'Óptica', icon: Store, element: <OpticaPage /> },
  { to: '/cuenta/sucursales', label: 'Sucursales', icon: Building2, element: <SucursalesPage /> },
  { to: '/cuenta/apariencia', label: 'Apariencia', icon: Palette, element: <AppearancePage /> },
  { to: '/cuenta/datos', label: 'Datos', icon: DatabaseBackup, element: <DatosPage /> },
];

// "Cuenta" is marked only on /cuenta itself; every other entry also on its sub-paths.
export function isActiveAccountPage(page: AccountPage, pathname: string): boolean {
  return pathname === page.to || (page.to !== ACCOUNT_HOME && pathname.startsWith(page.to + '/'));
}

// The heading of the pane: the page whose path is the current one, else "Cuenta".
export function accountTitle(pathname: string): string {
  return ACCOUNT_PAGES.find((p) => p.to === pathname)?.label ?? 'Cuenta';
}
