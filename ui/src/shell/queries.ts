// One query-options factory and one hook per read of the data cache, and the helper
// that runs a guarded change and then invalidates its group. Screens use these rather
// than calling read operations directly, so keys and invalidation stay in one place.
import { keepPreviousData, queryOptions, useMutation, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import * as ops from '../ipc/operations';
import { runAsActor, type RunOptions } from '../ipc/guarded';
import { queryKeys, normalItemSearch } from './queryKeys';
import { invalidateDataLists, refreshShop } from './queryClient';
import { useSucursal } from './SucursalProvider';

type Id = string | null;

export const queries = {
  me: () => queryOptions({ queryKey: queryKeys.me(), queryFn: () => ops.getMe() }),
  sucursales: (opticaId: Id) => queryOptions({ queryKey: queryKeys.sucursales(opticaId), queryFn: () => ops.listSucursales() }),
  categories: (opticaId: Id) => queryOptions({ queryKey: queryKeys.categories(opticaId), queryFn: () => ops.listCategories() }),
  proveedores: (opticaId: Id) => queryOptions({ queryKey: queryKeys.proveedores(opticaId), queryFn: () => ops.listProveedores() }),
  marcas: (opticaId: Id) => queryOptions({ queryKey: queryKeys.marcas(opticaId), queryFn: () => ops.listMarcas() }),
  items: (opticaId: Id, sucursalId: Id, search: ops.ItemSearch = {}) => {
    const normal = normalItemSearch(search);
    return queryOptions({
      queryKey: queryKeys.items(opticaId, sucursalId, search),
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
  itemsForCount: (opticaId: Id, sucursalId: Id) =>
    queryOptions({ queryKey: queryKeys.itemsForCount(opticaId, sucursalId), queryFn: () => ops.listAllItemsForCount() }),
  historial: (opticaId: Id, sucursalId: Id, q = '', from = '', to = '', cobro: '' | 'pendiente' = '') =>
    queryOptions({
      queryKey: queryKeys.historial(opticaId, sucursalId, q, from, to, cobro),
      queryFn: () => ops.searchHistorial(q, { ...(from ? { from } : {}), ...(to ? { to } : {}), cobro }),
    }),
  // `limit` follows from the period (a whole month, or the latest rows), so it is not
  // part of the key.
  movements: (opticaId: Id, sucursalId: Id, q = '', tipo = '', from = '', to = '', limit?: number) =>
    queryOptions({
      queryKey: queryKeys.movements(opticaId, sucursalId, q, tipo, from, to),
      queryFn: () =>
        ops.listMovements({
          ...(q ? { q } : {}), ...(tipo ? { tipo } : {}), ...(from ? { from } : {}), ...(to ? { to } : {}),
          ...(limit != null ? { limit } : {}),
        }),
    }),
  clientes: (opticaId: Id, q = '', limit = 50) =>
    queryOptions({ queryKey: queryKeys.clientes(opticaId, q), queryFn: () => ops.searchClientes(q, limit) }),
  gafas: (clienteId: string) => queryOptions({ queryKey: queryKeys.gafas(clienteId), queryFn: () => ops.listGafasForCliente(clienteId) }),
  staff: (opticaId: Id) => queryOptions({ queryKey: queryKeys.staff(opticaId), queryFn: () => ops.listStaff({ includeInactive: true }) }),
  staffActive: (opticaId: Id) => queryOptions({ queryKey: queryKeys.staffActive(opticaId), queryFn: () => ops.listStaff({ includeInactive: false }) }),
  audit: (opticaId: Id, filter: ops.AuditFilter = {}) =>
    queryOptions({
      queryKey: queryKeys.audit(opticaId, filter.q, filter.kind, filter.from, filter.to),
      queryFn: () => ops.listAudit(filter),
    }),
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
export function useItems(search: ops.ItemSearch = {}, options: { enabled?: boolean; keepPrevious?: boolean } = {}) {
  const { opticaId, sucursalId } = useSucursal();
  return useQuery({
    ...queries.items(opticaId, sucursalId, search),
    enabled: options.enabled ?? true,
    placeholderData: options.keepPrevious ? keepPreviousData : undefined,
  });
}
export function useHistorial(q: string, from = '', to = '', cobro: '' | 'pendiente' = '') {
  const { opticaId, sucursalId } = useSucursal();
  return useQuery(queries.historial(opticaId, sucursalId, q, from, to, cobro));
}
export function useMovements(q: string, tipo = '', from = '', to = '', limit?: number) {
  const { opticaId, sucursalId } = useSucursal();
  return useQuery({ ...queries.movements(opticaId, sucursalId, q, tipo, from, to, limit), placeholderData: keepPreviousData });
}
export function useItemsForCount() {
  const { opticaId, sucursalId } = useSucursal();
  return useQuery(queries.itemsForCount(opticaId, sucursalId));
}
export function useClientes(q: string) {
  const { opticaId } = useSucursal();
  return useQuery(queries.clientes(opticaId, q));
}
export function useGafas(clienteId: string | null) {
  return useQuery({ ...queries.gafas(clienteId ?? ''), enabled: !!clienteId });
}
export function useStaffList() {
  const { opticaId } = useSucursal();
  return useQuery(queries.staff(opticaId));
}
export function useAudit(filter: ops.AuditFilter, options: { enabled?: boolean } = {}) {
  const { opticaId } = useSucursal();
  return useQuery({ ...queries.audit(opticaId, filter), enabled: options.enabled ?? true, placeholderData: keepPreviousData });
}

// ---- changes ----

export type InvalidationGroup = 'dataLists' | 'shop' | 'staff' | 'none';

export async function invalidateGroup(client: QueryClient, group: InvalidationGroup, opticaId: Id): Promise<void> {
  if (group === 'dataLists') await invalidateDataLists(client);
  else if (group === 'shop') await refreshShop(client);
  else if (group === 'staff') await client.invalidateQueries({ queryKey: queryKeys.staff(opticaId) });
}

// A guarded change: runs through runAsActor, then invalidates its group. Errors
// (including "Cancelado") reach the caller, which decides what to show.
export function useGuardedChange<A, R>(operation: (args: A) => Promise<R>, group: InvalidationGroup, options: RunOptions = {}) {
  const client = useQueryClient();
  const { opticaId } = useSucursal();
  return useMutation({
    mutationFn: (args: A) => runAsActor(() => operation(args), options),
    onSuccess: () => invalidateGroup(client, group, opticaId),
  });
}
