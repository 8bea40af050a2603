// The account pages' reads: the whole staff list (inactive members too) and the
// activity log, whose previous rows stay while a new filter is read.
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { listAudit, listStaff, type AuditFilter } from '../../ipc/operations';
import { queryKeys } from '../../shell/queryKeys';
import { useSucursal } from '../../shell/SucursalProvider';

export function useStaffList() {
  const { opticaId } = useSucursal();
  return useQuery({ queryKey: queryKeys.staff(opticaId), queryFn: () => listStaff({ includeInactive: true }) });
}

export function useAudit(filter: AuditFilter, options: { enabled?: boolean } = {}) {
  const { opticaId } = useSucursal();
  return useQuery({
    queryKey: queryKeys.audit(opticaId, filter.q, filter.kind, filter.from, filter.to),
    queryFn: () => listAudit(filter),
    enabled: options.enabled ?? true,
    placeholderData: keepPreviousData,
  });
}
