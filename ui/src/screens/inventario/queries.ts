// The count's read: every item of the active branch, under the `items` key so every
// item change reads it again.
import { useQuery } from '@tanstack/react-query';
import { listAllItemsForCount } from '../../ipc/operations';
import { queryKeys } from '../../shell/queryKeys';
import { useSucursal } from '../../shell/SucursalProvider';

export function useItemsForCount() {
  const { opticaId, sucursalId } = useSucursal();
  return useQuery({ queryKey: queryKeys.itemsForCount(opticaId, sucursalId), queryFn: () => listAllItemsForCount() });
}
