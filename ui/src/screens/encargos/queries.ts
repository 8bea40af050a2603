// The lab orders page's read: the active branch's orders, all or of one state; read
// only once the branch is known.
import { useQuery } from '@tanstack/react-query';
import { listEncargos } from '../../ipc/operations';
import { queryKeys } from '../../shell/queryKeys';
import { useSucursal } from '../../shell/SucursalProvider';

export function useEncargos(status = '') {
  const { opticaId, sucursalId } = useSucursal();
  return useQuery({
    queryKey: queryKeys.encargos(opticaId, sucursalId, status),
    queryFn: () => (status ? listEncargos(status) : listEncargos()),
    enabled: !!sucursalId,
  });
}
