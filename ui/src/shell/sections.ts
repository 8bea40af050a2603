// The two navigation sections and which section a path belongs to.
import type { LucideIcon } from 'lucide-react';
import { ArrowLeftRight, Banknote, Contact, FlaskConical, Package, Receipt, Tags, Users, Warehouse } from 'lucide-react';
import type { ShortcutId } from './shortcuts';

export interface NavItem {
  to: string;
  label: string;
  shortcutId: ShortcutId;
  icon: LucideIcon;
}
export interface Section {
  label: 'Atención' | 'Stock';
  home: string;
  icon: LucideIcon;
  items: NavItem[];
}

export const SECTIONS: readonly Section[] = [
  {
    label: 'Atención',
    home: '/ventas',
    icon: Contact,
    items: [
      { to: '/ventas', label: 'Ventas', shortcutId: 'nav.ventas', icon: Receipt },
      { to: '/clientes', label: 'Clientes', shortcutId: 'nav.historial', icon: Users },
      // Lab orders are followed at the counter, with the patient and the sale at hand.
      { to: '/encargos', label: 'Encargos', shortcutId: 'nav.encargos', icon: FlaskConical },
      // The day's payments and its close, at the counter where they were taken.
      { to: '/caja', label: 'Caja', shortcutId: 'nav.caja', icon: Banknote },
    ],
  },
  {
    label: 'Stock',
    home: '/inventario',
    icon: Package,
    items: [
      { to: '/inventario', label: 'Inventario', shortcutId: 'nav.inventario', icon: Warehouse },
      { to: '/catalogo', label: 'Catálogo', shortcutId: 'nav.catalogo', icon: Tags },
      { to: '/movimientos', label: 'Movimientos', shortcutId: 'nav.movimientos', icon: ArrowLeftRight },
    ],
  },
];

export function isAccountPath(path: string): boolean {
  return path === '/cuenta' || path.startsWith('/cuenta/') || path === '/sucursales' || path === '/ajustes';
}

export function pathMatches(p: string, path: string): boolean {
  if (p === '/') return path === '/';
  return path === p || path.startsWith(p + '/');
}

export function sectionOf(path: string): Section | null {
  if (isAccountPath(path)) return null;
  if (path === '/ingreso') return SECTIONS.find((s) => s.label === 'Stock') ?? null;
  return (
    SECTIONS.find((s) => s.items.some((i) => pathMatches(i.to, path))) ??
    SECTIONS.find((s) => pathMatches(s.home, path)) ??
    null
  );
}
