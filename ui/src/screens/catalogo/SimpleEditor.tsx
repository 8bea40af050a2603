// The dialog of a simple catalog record: its fields, the error line and the primary
// button, which waits for a name and runs the save as the acting member.
import type { ReactNode } from 'react';
import { useChange } from '../../shell/changes';
import { useBusyAction } from '../../common/useBusyAction';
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
  const { busy, error, run, isRunning } = useBusyAction();
  const saveRecord = useChange(save, 'dataLists');
  const ready = nombre.trim() !== '';
  const submit = async () => {
    if (!ready) return;
    await run(async () => {
      await saveRecord();
      onSaved();
    });
  };
  return (
    <Dialog title={title} onClose={() => !isRunning() && onClose()}>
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
          <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
          <Button type="submit" loading={busy} disabled={!ready}>{primary}</Button>
        </div>
      </form>
    </Dialog>
  );
}
