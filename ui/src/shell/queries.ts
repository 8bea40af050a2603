// The reads more than one screen shares, one query-options factory and one hook each:
// the catalog's lists, the item search and the active staff (the staff prompt). A
// read of one screen lives beside that screen (screens/<name>/queries.ts); a change
// and the groups it makes stale live in changes.ts.
import { useState } from 'react';
import { keepPreviousData, queryOptions, useQuery } from '@tanstack/react-query';
import * as ops from '../ipc/operations';
import { queryKeys, normalItemSearch } from './queryKeys';
import { useSucursal } from './SucursalProvider';

type Id = string | null;

export const queries = {
  categories: (opticaId: Id) => queryOptions({ queryKey: queryKeys.categories(opticaId), queryFn: () => ops.listCategories() }),
  proveedores: (opticaId: Id) => queryOptions({ queryKey: queryKeys.proveedores(opticaId), queryFn: () => ops.listProveedores() }),
  marcas: (opticaId: Id) => queryOptions({ queryKey: queryKeys.marcas(opticaId), queryFn: () => ops.listMarcas() }),
  items: (opticaId: Id, sucursalId: Id, search: ops.ItemSearch = {}, withPurchasePrice = false) => {
    const normal = normalItemSearch(search);
    return queryOptions({
      queryKey: queryKeys.items(opticaId, sucursalId, search, withPurchasePrice),
      queryFn: () =>
        ops.searchItems({
          ...(normal.q ? { q: normal.q } : {}),
          categoryId: normal.categoryId,
          plantillas: normal.plantillas,
          ...(normal.limit != null ? { limit: normal.limit } : {}),
          ...(sucursalId ? { sucursalId } : {}),
          stocked: normal.stocked,
          ...(normal.sort ? { sort: normal.sort } : {}),
        }),
    });
  },
  staffActive: (opticaId: Id) => queryOptions({ queryKey: queryKeys.staffActive(opticaId), queryFn: () => ops.listStaff({ includeInactive: false }) }),
};

// ---- hooks bound to the active óptica and branch ----

export function useCategories() {
  const { opticaId } = useSucursal();
  return useQuery(queries.categories(opticaId));
}
export function useProveedores() {
  const { opticaId } = useSucursal();
  return useQuery(queries.proveedores(opticaId));
}
export function useMarcas() {
  const { opticaId } = useSucursal();
  return useQuery(queries.marcas(opticaId));
}
// `withPurchasePrice`: the caller may see purchase prices now (the catalog's editor
// shows them), so rows read without them are not the same list.
export function useItems(search: ops.ItemSearch = {}, options: { enabled?: boolean; keepPrevious?: boolean; withPurchasePrice?: boolean } = {}) {
  const { opticaId, sucursalId } = useSucursal();
  return useQuery({
    ...queries.items(opticaId, sucursalId, search, options.withPurchasePrice ?? false),
    enabled: options.enabled ?? true,
    placeholderData: options.keepPrevious ? keepPreviousData : undefined,
  });
}

// A list of items read a page at a time (`page` rows, then `page` more on `more()`),
// starting again at one page whenever the search changes, with the list's true total:
// the rows themselves while they fit in what was asked for, else the core's count of
// the same search (asked only then, so a short list costs one call as before).
export function usePagedItems(search: ops.ItemSearch, page: number, options: { withPurchasePrice?: boolean } = {}) {
  const { opticaId, sucursalId } = useSucursal();
  const searchKey = JSON.stringify(normalItemSearch({ ...search, limit: null }));
  const [state, setState] = useState({ key: searchKey, pages: 1 });
  if (state.key !== searchKey) setState({ key: searchKey, pages: 1 });
  const pages = state.key === searchKey ? state.pages : 1;
  const limit = page * pages;
  const list = useItems({ ...search, limit }, { keepPrevious: true, withPurchasePrice: options.withPurchasePrice });
  const rows = list.data ?? [];
  const full = !list.isPlaceholderData && rows.length >= limit;
  const count = useQuery({
    queryKey: queryKeys.itemCount(opticaId, sucursalId, search),
    queryFn: () => {
      const normal = normalItemSearch(search);
      return ops.countItems({
        ...(normal.q ? { q: normal.q } : {}),
        categoryId: normal.categoryId,
        plantillas: normal.plantillas,
        ...(sucursalId ? { sucursalId } : {}),
        stocked: normal.stocked,
      });
    },
    enabled: full,
    // Asked once per search, not again with each page: a change of the items makes it stale.
    staleTime: 30_000,
  });
  const total = !list.data ? null : full ? (count.data ?? null) : rows.length;
  const more = () => setState((s) => ({ key: s.key, pages: s.pages + 1 }));
  return { list, rows, total, hasMore: full && (total === null || total > rows.length), more };
}
