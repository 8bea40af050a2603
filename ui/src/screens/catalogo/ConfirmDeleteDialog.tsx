// The confirmation of a catalog deletion: "¿Eliminar <name>?" and what follows from
// it; a refusal (default category, items still in it, no permission) stays readable.
import { useRef, useState } from 'react';
import { runAsActor } from '../../ipc/guarded';
import { errorMessage } from '../../ipc/errors';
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
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const confirm = async () => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      await runAsActor(remove);
      onDeleted();
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };
  return (
    <Dialog title={title} onClose={() => !running.current && onClose()}>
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
