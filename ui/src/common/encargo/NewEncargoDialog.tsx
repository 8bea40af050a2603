// "Nuevo encargo": the ticket text and notes of a job for the lens laboratory, with its
// laboratory, promised day and (for whoever sees purchase prices) its cost. Opened from
// a sale it starts with the sale's ticket text and links the order to that sale.
import { useId, useState } from 'react';
import type { Encargo, EncargoDetalles, Gafa } from '../../domain/records';
import { fullName } from '../../domain/names';
import { createEncargo } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { saleTicketText } from '../../print/ticket';
import { saleNoteNumber } from '../../domain/sale';
import { Dialog } from '../Dialog';
import { Button } from '../Button';
import { ErrorLine } from '../ErrorLine';
import { useBusyAction } from '../useBusyAction';
import { COSTO_INVALIDO, EncargoDetallesFields, useEncargoDetalles } from './EncargoDetallesFields';

export const TICKET_VACIO = 'Escribe el ticket del encargo';

export function NewEncargoDialog({ venta, onClose, onCreated }: { venta?: Gafa; onClose: () => void; onCreated: (e: Encargo) => void }) {
  const id = useId();
  const [ticket, setTicket] = useState(venta ? saleTicketText(venta) : '');
  const [notas, setNotas] = useState('');
  const { busy, error, setError, run, isRunning } = useBusyAction();
  const create = useChange(createEncargo, 'encargos');
  // A cost is the owner's to write, under the owner window (as a purchase price).
  const createAsOwner = useChange(createEncargo, 'encargos', { guard: 'owner' });
  const detallesForm = useEncargoDetalles();

  const save = async () => {
    if (isRunning()) return;
    // The service keeps any text; a blank ticket would leave a row nobody can recognise.
    if (ticket.trim() === '') {
      setError(TICKET_VACIO);
      return;
    }
    if (detallesForm.costoBad) {
      setError(COSTO_INVALIDO);
      return;
    }
    const notasText = notas.trim() === '' ? null : notas;
    const detalles = detallesForm.detalles();
    const write = 'costo' in detalles ? createAsOwner : create;
    // Without details the call stays as it was (three arguments): older services take it.
    const extra: [EncargoDetalles] | [] = Object.keys(detalles).length ? [detalles] : [];
    await run(async () => onCreated(await write(ticket, notasText, venta?.id ?? null, ...extra)));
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
        <textarea id={`${id}-notas`} rows={3} value={notas} onChange={(e) => setNotas(e.target.value)} placeholder="Tratamiento, indicaciones…" />
      </div>
      <EncargoDetallesFields id={id} form={detallesForm} />
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
        <Button loading={busy} onClick={save}>Crear encargo</Button>
      </div>
    </Dialog>
  );
}
