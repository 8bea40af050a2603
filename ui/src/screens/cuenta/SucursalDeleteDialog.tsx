// "Eliminar sucursal": confirmation, then the owner's elevation and the deletion.
import type { Sucursal } from '../../domain/records';
import { ensureElevated } from '../../ipc/guarded';
import { useSucursal } from '../../shell/SucursalProvider';
import { ConfirmDeleteDialog } from '../../common/ConfirmDeleteDialog';

export function SucursalDeleteDialog({ sucursal, onClose, onDeleted }: { sucursal: Sucursal; onClose: () => void; onDeleted: () => void }) {
  const shop = useSucursal();
  return (
    <ConfirmDeleteDialog
      title="Eliminar sucursal"
      name={sucursal.nombre}
      consequence="? Esta acción no se puede deshacer. El stock, las ventas y el historial de este local dejarán de estar disponibles."
      remove={async () => {
        await ensureElevated();
        await shop.removeSucursal(sucursal.id);
      }}
      silentCancel
      onClose={onClose}
      onDeleted={onDeleted}
    />
  );
}
