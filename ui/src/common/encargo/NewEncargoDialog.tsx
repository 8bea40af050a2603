// "Nuevo encargo": the ticket text and notes of a job for the lens laboratory. Opened
// from a sale it starts with the sale's ticket text and links the order to that sale.
import { useId, useState } from 'react';
import type { Encargo, Gafa } from '../../domain/records';
import { fullName } from '../../domain/names';
import { createEncargo } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { saleTicketText } from '../../print/ticket';
import { saleNoteNumber } from '../../domain/sale';
import { Dialog } from '../Dialog';
import { Button } from '../Button';
import { ErrorLine } from '../ErrorLine';
import { useBusyAction } from '../useBusyAction';

export const TICKET_VACIO = 'Escribe el ticket del encargo';

export function NewEncargoDialog({ venta, onClose, onCreated }: { venta?: Gafa; onClose: () => void; onCreated: (e: Encargo) => void }) {
  const id = useId();
  const [ticket, setTicket] = useState(venta ? saleTicketText(venta) : '');
  const [notas, setNotas] = useState('');
  const { busy, error, setError, run, isRunning } = useBusyAction();
  const create = useChange(createEncargo, 'encargos');

  const save = async () => {
    if (isRunning()) return;
    // The service keeps any text; a blank ticket would leave a row nobody can recognise.
    if (ticket.trim() === '') {
      setError(TICKET_VACIO);
      return;
    }
    const notasText = notas.trim() === '' ? null : notas;
    await run(async () => onCreated(await create(ticket, notasText, venta?.id ?? null)));
  };

  const kicker = venta ? `Venta ${saleNoteNumber(venta)} · ${fullName(venta.cliente)}` : undefined;
  return (
    <Dialog title="Nuevo encargo" kicker={kicker} onClose={() => !isRunning() && onClose()}>
      <div className="field">
        <label htmlFor={`${id}-ticket`}>Ticket</label>
        <input
          id={`${id}-ticket`}
          value={ticket}
          autoFocus
          onChange={(e) => {
            setTicket(e.target.value);
            setError(null);
          }}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              void save();
            }
          }}
        />
      </div>
      <div className="field">
        <label htmlFor={`${id}-notas`}>Notas</label>
        <textarea id={`${id}-notas`} rows={3} value={notas} onChange={(e) => setNotas(e.target.value)} placeholder="Laboratorio, tratamiento, fecha prometida…" />
      </div>
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
        <Button loading={busy} onClick={save}>Crear encargo</Button>
      </div>
    </Dialog>
  );
}
