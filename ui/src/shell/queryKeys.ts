// Keys of the page's data cache. Every key starts with "optica"; missing filter
// values are empty texts so a key always has the same length, and the item search
// options are written in one normal form so equal searches share one entry.
import type { ItemSearch } from '../ipc/operations';

export type QueryKey = readonly unknown[];

export interface ItemSearchKey {
  q: string;
  categoryId: string;
  plantillas: string[];
  limit: number | null;
  stocked: boolean;
  sort: string;
}

export function normalItemSearch(s: ItemSearch = {}): ItemSearchKey {
  return {
    q: s.q ?? '',
    categoryId: s.categoryId ?? 'all',
    plantillas: s.plantillas ? [...s.plantillas] : [],
    limit: s.limit ?? null,
    stocked: s.stocked ?? false,
    sort: s.sort ?? '',
  };
}

const t = (v: string | null | undefined) => v ?? '';

export const queryKeys = {
  me: () => ['optica', 'me'] as const,
  sucursales: (opticaId: string | null) => ['optica', 'sucursales', t(opticaId)] as const,
  categories: (opticaId: string | null) => ['optica', 'categories', t(opticaId)] as const,
  proveedores: (opticaId: string | null) => ['optica', 'proveedores', t(opticaId)] as const,
  marcas: (opticaId: string | null) => ['optica', 'marcas', t(opticaId)] as const,
  // The rows carry purchase prices only while the caller may see them: a list read
  // before the owner window opened must not be reused after (its rows have none).
  items: (opticaId: string | null, sucursalId: string | null, search?: ItemSearch, withPurchasePrice = false) =>
    ['optica', 'items', t(opticaId), t(sucursalId), normalItemSearch(search), withPurchasePrice ? 'precio_compra' : ''] as const,
  // The true total of an item search read a page at a time; under `items` as well.
  itemCount: (opticaId: string | null, sucursalId: string | null, search?: ItemSearch) =>
    ['optica', 'items', t(opticaId), t(sucursalId), 'total', normalItemSearch({ ...search, limit: null })] as const,
  // The whole-branch count's list; under `items`, so every item change reads it again.
  itemsForCount: (opticaId: string | null, sucursalId: string | null) =>
    ['optica', 'items', t(opticaId), t(sucursalId), 'conteo'] as const,
  historial: (opticaId: string | null, sucursalId: string | null, q?: string, from?: string, to?: string, cobro?: string) =>
    ['optica', 'historial', t(opticaId), t(sucursalId), t(q), t(from), t(to), t(cobro)] as const,
  movements: (opticaId: string | null, sucursalId: string | null, q?: string, tipo?: string, from?: string, to?: string) =>
    ['optica', 'movements', t(opticaId), t(sucursalId), t(q), t(tipo), t(from), t(to)] as const,
  clientes: (opticaId: string | null, q?: string) => ['optica', 'clientes', t(opticaId), t(q)] as const,
  gafas: (clienteId: string) => ['optica', 'gafas', clienteId] as const,
  gafa: (gafaId: string) => ['optica', 'gafa', gafaId] as const,
  encargos: (opticaId: string | null, sucursalId: string | null, status?: string) =>
    ['optica', 'encargos', t(opticaId), t(sucursalId), t(status)] as const,
  // The cash of a day and the list of closes; under `caja`, a data list, so a payment
  // taken or annulled anywhere reads them again.
  caja: (opticaId: string | null, sucursalId: string | null, dia: string) =>
    ['optica', 'caja', t(opticaId), t(sucursalId), dia] as const,
  cierres: (opticaId: string | null, sucursalId: string | null) =>
    ['optica', 'caja', t(opticaId), 'cierres', t(sucursalId)] as const,
  alertas: (opticaId: string | null, sucursalId: string | null) => ['optica', 'alertas', t(opticaId), t(sucursalId)] as const,
  staff: (opticaId: string | null) => ['optica', 'staff', t(opticaId)] as const,
  staffActive: (opticaId: string | null) => ['optica', 'staff', t(opticaId), 'active'] as const,
  audit: (opticaId: string | null, q?: string, kind?: string, from?: string, to?: string) =>
    ['optica', 'audit', t(opticaId), t(q), t(kind), t(from), t(to)] as const,
  reporte: (opticaId: string | null, seccion: string, desde?: string, hasta?: string, sucursalId?: string, agrupar?: string) =>
    ['optica', 'reporte', t(opticaId), seccion, t(desde), t(hasta), t(sucursalId), t(agrupar)] as const,
};

// The two invalidation groups, as key prefixes.
export const DATA_LIST_NAMES = [
  'items', 'historial', 'movements', 'categories', 'proveedores', 'marcas', 'alertas', 'clientes', 'gafas', 'encargos',
  'caja',
] as const;

export function dataListPrefixes(): QueryKey[] {
  return DATA_LIST_NAMES.map((name) => ['optica', name]);
}

export function shopPrefixes(): QueryKey[] {
  return [['optica', 'me'], ['optica', 'sucursales']];
}

export function isDataListKey(key: QueryKey): boolean {
  return key[0] === 'optica' && (DATA_LIST_NAMES as readonly unknown[]).includes(key[1]);
}

export function isShopKey(key: QueryKey): boolean {
  return key[0] === 'optica' && (key[1] === 'me' || key[1] === 'sucursales');
}
