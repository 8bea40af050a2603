// "Eliminar sucursal": confirmation, then the owner's elevation and the deletion.
import { useRef, useState } from 'react';
import type { Sucursal } from '../../domain/records';
import { ensureElevated } from '../../ipc/guarded';
import { errorMessage, isCancelled } from '../../ipc/errors';
import { useSucursal } from '../../shell/SucursalProvider';
import { Button } from '../../common/Button';
import { Dialog } from '../../common/Dialog';
import { ErrorLine } from '../../common/ErrorLine';

export function SucursalDeleteDialog({ sucursal, onClose, onDeleted }: { sucursal: Sucursal; onClose: () => void; onDeleted: () => void }) {
  const shop = useSucursal();
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  const confirm = async () => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      await ensureElevated();
      await shop.removeSucursal(sucursal.id);
      onDeleted();
    } catch (e) {
      if (!isCancelled(e)) setError(errorMessage(e));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <Dialog title="Eliminar sucursal" onClose={() => !running.current && onClose()}>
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
