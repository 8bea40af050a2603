// "Editar encargo": the laboratory, promised day and (for whoever sees purchase prices)
// the cost of an order, at any state. Only what changed is sent; nothing changed closes
// the dialog without a call.
import { useId } from 'react';
import type { Encargo } from '../../domain/records';
import { updateEncargo } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { Dialog } from '../../common/Dialog';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { useBusyAction } from '../../common/useBusyAction';
import { COSTO_INVALIDO, EncargoDetallesFields, useEncargoDetalles } from '../../common/encargo/EncargoDetallesFields';

export function EditEncargoDialog({ encargo, onClose, onSaved }: { encargo: Encargo; onClose: () => void; onSaved: (e: Encargo) => void }) {
  const id = useId();
  const form = useEncargoDetalles(encargo);
  const { busy, error, setError, run, isRunning } = useBusyAction();
  const save = useChange(updateEncargo, 'encargos', { waitForLists: true });
  // A cost is the owner's to write, under the owner window (as a purchase price).
  const saveAsOwner = useChange(updateEncargo, 'encargos', { waitForLists: true, guard: 'owner' });

  const submit = async () => {
    if (isRunning()) return;
    if (form.costoBad) {
      setError(COSTO_INVALIDO);
      return;
    }
    const cambios = form.detalles();
    if (Object.keys(cambios).length === 0) {
      onClose();
      return;
    }
    const write = 'costo' in cambios ? saveAsOwner : save;
    await run(async () => onSaved(await write(encargo.id, cambios)));
  };

  return (
    <Dialog title="Editar encargo" kicker={encargo.ticket} onClose={() => !isRunning() && onClose()}>
      <EncargoDetallesFields id={id} form={form} />
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
        <Button loading={busy} onClick={submit}>Guardar</Button>
      </div>
    </Dialog>
  );
}
