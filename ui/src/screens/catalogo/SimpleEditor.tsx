// The dialog of a simple catalog record: its fields, the error line and the primary
// button, which waits for a name and runs the save as the acting member.
import { useRef, useState, type ReactNode } from 'react';
import { runAsActor } from '../../ipc/guarded';
import { errorMessage } from '../../ipc/errors';
import { Dialog } from '../../common/Dialog';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';

export function SimpleEditor({ title, primary, nombre, save, onClose, onSaved, children }: {
  title: string;
  primary: string;
  nombre: string;
  save: () => Promise<unknown>;
  onClose: () => void;
  onSaved: () => void;
  children: ReactNode;
}) {
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const ready = nombre.trim() !== '';
  const submit = async () => {
    if (!ready || running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      await runAsActor(save);
      onSaved();
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };
  return (
    <Dialog title={title} onClose={() => !running.current && onClose()}>
      <form
        className="simple-editor"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        {children}
        <ErrorLine message={error} />
        <div className="dialog-buttons">
          <Button variant="ghost" onClick={onClose}>Cancelar</Button>
          <Button type="submit" loading={busy} disabled={!ready}>{primary}</Button>
        </div>
      </form>
    </Dialog>
  );
}
