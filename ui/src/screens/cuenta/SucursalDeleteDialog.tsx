// "Eliminar sucursal": confirmation, then the owner's elevation and the deletion.
import type { Sucursal } from '../../domain/records';
import { ensureElevated } from '../../ipc/guarded';
import { useSucursal } from '../../shell/SucursalProvider';
import { Button } from '../../common/Button';
import { Dialog } from '../../common/Dialog';
import { ErrorLine } from '../../common/ErrorLine';
import { useBusyAction } from '../../common/useBusyAction';

export function SucursalDeleteDialog({ sucursal, onClose, onDeleted }: { sucursal: Sucursal; onClose: () => void; onDeleted: () => void }) {
  const shop = useSucursal();
  const { busy, error, run, isRunning } = useBusyAction();

  const confirm = () =>
    run(
      async () => {
        await ensureElevated();
        await shop.removeSucursal(sucursal.id);
        onDeleted();
      },
      { silentCancel: true },
    );

  return (
    <Dialog title="Eliminar sucursal" onClose={() => !isRunning() && onClose()}>
      <p className="confirm-text">
        ¿Eliminar <strong>{sucursal.nombre}</strong>? Esta acción no se puede deshacer. El stock, las ventas y el historial de este local dejarán de estar disponibles.
      </p>
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={onClose}>Cancelar</Button>
        <Button variant="danger" loading={busy} onClick={confirm}>Eliminar</Button>
      </div>
    </Dialog>
  );
}
