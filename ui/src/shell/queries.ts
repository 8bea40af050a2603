// The reads more than one screen shares, one query-options factory and one hook each:
// the catalog's lists, the item search and the active staff (the staff prompt). A
// read of one screen lives beside that screen (screens/<name>/queries.ts); a change
// and the groups it makes stale live in changes.ts.
import { keepPreviousData, queryOptions, useQuery } from '@tanstack/react-query';
import * as ops from '../ipc/operations';
import { queryKeys, normalItemSearch } from './queryKeys';
import { useSucursal } from './SucursalProvider';
import { usePagedList } from './pagedQuery';
import type { Item } from '../domain/records';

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

// A list of items read a page at a time (`page` rows, then the `page` after the last row
// held on `more()`, each item read once), starting again at one page whenever the search
// changes, with the list's true total (shell/pagedQuery.ts).
export function usePagedItems(search: ops.ItemSearch, page: number, options: { withPurchasePrice?: boolean } = {}) {
  const { opticaId, sucursalId } = useSucursal();
  const normal = normalItemSearch({ ...search, limit: null });
  const filters = {
    ...(normal.q ? { q: normal.q } : {}),
    categoryId: normal.categoryId,
    plantillas: normal.plantillas,
    ...(sucursalId ? { sucursalId } : {}),
    stocked: normal.stocked,
  };
  return usePagedList<Item, string>({
    queryKey: [...queryKeys.items(opticaId, sucursalId, { ...search, limit: page }, options.withPurchasePrice ?? false), 'paginas'],
    page,
    fetchPage: (after) => ops.searchItems({ ...filters, limit: page, ...(after ? { after } : {}) }),
    nextPosition: (held) => held[held.length - 1].id,
    countKey: queryKeys.itemCount(opticaId, sucursalId, search),
    count: () => ops.countItems(filters),
  });
}
