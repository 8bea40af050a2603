// The confirmation of a deletion: "¿Eliminar <name>" followed by what it entails (the
// consequence starts with its own "?"), then "Cancelar" / "Eliminar". `remove` is the
// whole deletion, including any elevation or acting-member step; a refusal stays
// readable in the dialog. With `silentCancel` a closed PIN prompt just leaves the
// dialog as it was.
import { Dialog } from './Dialog';
import { Button } from './Button';
import { ErrorLine } from './ErrorLine';
import { useBusyAction } from './useBusyAction';

export function ConfirmDeleteDialog({ title, name, consequence, remove, silentCancel, onClose, onDeleted }: {
  title: string;
  name: string;
  consequence: string;
  remove: () => Promise<unknown>;
  silentCancel?: boolean;
  onClose: () => void;
  onDeleted: () => void;
}) {
  const { busy, error, run, isRunning } = useBusyAction();
  const confirm = () =>
    run(
      async () => {
        await remove();
        onDeleted();
      },
      { silentCancel },
    );
  return (
    <Dialog title={title} onClose={() => !isRunning() && onClose()}>
      <p className="confirm-text">
        ¿Eliminar <strong>{name}</strong>
        {consequence}
      </p>
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
        <Button variant="danger" loading={busy} onClick={confirm}>Eliminar</Button>
      </div>
    </Dialog>
  );
}
