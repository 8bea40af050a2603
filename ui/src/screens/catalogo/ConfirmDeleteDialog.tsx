// The confirmation of a catalog deletion: "¿Eliminar <name>?" and what follows from
// it; a refusal (default category, items still in it, no permission) stays readable.
import { runAsActor } from '../../ipc/guarded';
import { useBusyAction } from '../../common/useBusyAction';
import { Dialog } from '../../common/Dialog';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';

export function ConfirmDeleteDialog({ title, name, consequence, remove, onClose, onDeleted }: {
  title: string;
  name: string;
  consequence: string;
  remove: () => Promise<unknown>;
  onClose: () => void;
  onDeleted: () => void;
}) {
  const { busy, error, run, isRunning } = useBusyAction();
  const confirm = () =>
    run(async () => {
      await runAsActor(remove);
      onDeleted();
    });
  return (
    <Dialog title={title} onClose={() => !isRunning() && onClose()}>
      <p className="confirm-text">
        ¿Eliminar <strong>{name}</strong>
        {consequence}
      </p>
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={onClose}>Cancelar</Button>
        <Button variant="danger" loading={busy} onClick={confirm}>Eliminar</Button>
      </div>
    </Dialog>
  );
}
