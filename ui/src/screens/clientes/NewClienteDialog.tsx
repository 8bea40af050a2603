// "Nuevo cliente": the patient form and "Guardar"; the page shows the notice.
import { useState } from 'react';
import type { Cliente } from '../../domain/records';
import { createCliente } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { Dialog } from '../../common/Dialog';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { useBusyAction } from '../../common/useBusyAction';
import { PatientFormFields } from '../../common/sale/PatientFormFields';
import { EMPTY_FORM, formComplete, formPatch, type PatientForm } from '../../common/sale/patientForm';

const orNull = (s: string) => (s.trim() === '' ? null : s);

export function NewClienteDialog({ onClose, onCreated }: { onClose: () => void; onCreated: (c: Cliente) => void }) {
  const [form, setForm] = useState<PatientForm>(EMPTY_FORM);
  const { busy, error, run, isRunning } = useBusyAction();
  const create = useChange(createCliente, 'dataLists');
  const complete = formComplete(form);

  const save = async () => {
    if (!complete) return;
    await run(async () => {
      const p = formPatch(form);
      const created = await create(p.nombre, p.apellido, orNull(p.telefono), null, orNull(p.dni), orNull(p.fechaNacimiento));
      onCreated(created);
    });
  };

  return (
    <Dialog title="Nuevo cliente" onClose={() => !isRunning() && onClose()}>
      <PatientFormFields value={form} onChange={setForm} onSubmit={save} />
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
        <Button loading={busy} disabled={!complete} onClick={save}>Guardar</Button>
      </div>
    </Dialog>
  );
}
