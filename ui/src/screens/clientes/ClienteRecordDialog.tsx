// A patient's record: "Datos" (his data, corrected and saved whole) and "Ventas" (his
// sales, each opening the sale-detail dialog, with undo for the owner). "Nueva venta"
// hands over to the new-sale dialog with this patient.
import { useEffect, useRef, useState } from 'react';
import { Glasses } from 'lucide-react';
import type { Cliente, Gafa } from '../../domain/records';
import { formatMoney } from '../../domain/money';
import { fullName } from '../../domain/names';
import { formatRx, isRxEmpty } from '../../domain/rx';
import { isLunasEmpty, isSalePending, lunasSummary, saleBalance, saleTitle, saleTotal } from '../../domain/sale';
import { updateCliente } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { errorMessage } from '../../ipc/errors';
import { useGafas } from './queries';
import { Dialog } from '../../common/Dialog';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { useBusyAction } from '../../common/useBusyAction';
import { UndoButton } from '../../common/IconButtons';
import { undoSaleAsk, useConfirm } from '../../common/useConfirm';
import { ListState, failedRead } from '../../common/ListState';
import { Timestamp } from '../../common/Timestamp';
import { useSaleViewer } from '../../common/sale/saleViewer';
import { PatientFormFields } from '../../common/sale/PatientFormFields';
import { formComplete, formFromCliente, formPatch, type PatientForm } from '../../common/sale/patientForm';

type RecordTab = 'datos' | 'ventas';

export interface ClienteRecordDialogProps {
  cliente: Cliente;
  onClose: () => void;
  onUpdated: (c: Cliente) => void;
  onNewSale: () => void;
  onOpenSale: (g: Gafa) => void;
  onUndoSale: (gafaId: string) => Promise<void>;
}

export function ClienteRecordDialog({ cliente, onClose, onUpdated, onNewSale, onOpenSale, onUndoSale }: ClienteRecordDialogProps) {
  const [tab, setTab] = useState<RecordTab>('datos');
  return (
    <Dialog
      title={fullName(cliente)}
      wide
      onClose={onClose}
      className="cliente-record"
      actions={
        <Button onClick={onNewSale}>
          <Glasses size={16} aria-hidden="true" />
          Nueva venta
        </Button>
      }
    >
      <div className="step-tabs" role="tablist" aria-label="Ficha del cliente">
        {(['datos', 'ventas'] as const).map((t) => (
          <button
            key={t}
            type="button"
            role="tab"
            aria-selected={tab === t}
            className={tab === t ? 'step-tab is-selected' : 'step-tab'}
            onClick={() => setTab(t)}
          >
            {t === 'datos' ? 'Datos' : 'Ventas'}
          </button>
        ))}
      </div>
      <div role="tabpanel" className="record-panel">
        {tab === 'datos' ? (
          <DatosTab cliente={cliente} onUpdated={onUpdated} />
        ) : (
          <VentasTab cliente={cliente} onOpenSale={onOpenSale} onUndoSale={onUndoSale} />
        )}
      </div>
    </Dialog>
  );
}

function DatosTab({ cliente, onUpdated }: { cliente: Cliente; onUpdated: (c: Cliente) => void }) {
  const [form, setForm] = useState<PatientForm>(() => formFromCliente(cliente));
  const { busy, error, run } = useBusyAction();
  const update = useChange(updateCliente, 'dataLists');
  const [shown, setShown] = useState(cliente);
  if (shown !== cliente) {
    setShown(cliente);
    setForm(formFromCliente(cliente));
  }
  const complete = formComplete(form);

  const save = async () => {
    if (!complete) return;
    await run(async () => {
      // Every save sends all five fields, so a stored value the core now refuses
      // (an old DNI, say) has to be corrected first.
      const patch = formPatch(form) as Partial<Omit<Cliente, 'id'>>;
      onUpdated(await update(cliente.id, patch));
    });
  };

  return (
    <div className="datos-tab">
      <PatientFormFields value={form} onChange={setForm} />
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button loading={busy} disabled={!complete} onClick={save}>Guardar</Button>
      </div>
    </div>
  );
}

function VentasTab({ cliente, onOpenSale, onUndoSale }: { cliente: Cliente; onOpenSale: (g: Gafa) => void; onUndoSale: (id: string) => Promise<void> }) {
  const gafas = useGafas(cliente.id);
  const viewer = useSaleViewer();
  const list = [...(gafas.data ?? [])].sort((a, b) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : 0));
  return (
    <ListState
      loading={gafas.isPending}
      loadingText="Cargando ventas…"
      failed={failedRead(gafas)}
      empty={list.length === 0}
      emptyText="Sin ventas aún."
      skeleton="historial"
      skeletonRows={3}
      label="Ventas del cliente"
    >
      {list.map((g) => (
        <SaleCard key={g.id} gafa={g} patientName={fullName(cliente)} canUndo={viewer.canUndo} onOpen={() => onOpenSale(g)} onUndo={() => onUndoSale(g.id)} />
      ))}
    </ListState>
  );
}

function SaleCard({ gafa, patientName, canUndo, onOpen, onUndo }: { gafa: Gafa; patientName: string; canUndo: boolean; onOpen: () => void; onUndo: () => Promise<void> }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const live = useRef(true);
  useEffect(() => () => {
    live.current = false;
  }, []);
  const { confirm, element: question } = useConfirm();
  const undo = async () => {
    if (busy) return;
    setError(null);
    if (!(await confirm(undoSaleAsk(patientName)))) return;
    setBusy(true);
    try {
      await onUndo();
    } catch (e) {
      // Shown on the card itself, so a refused or cancelled undo is never silent.
      if (live.current) setError(errorMessage(e));
    } finally {
      if (live.current) setBusy(false);
    }
  };
  return (
    <div className="sale-card">
      <div className="sale-card-row">
        <button type="button" className="sale-card-open" onClick={onOpen}>
          <span className="sale-card-head">
            <strong>{saleTitle(gafa)}</strong>
            <Timestamp iso={gafa.created_at} />
          </span>
          {!isLunasEmpty(gafa.lunas) && <span className="sale-card-detail muted">{lunasSummary(gafa.lunas)}</span>}
          {!isRxEmpty(gafa.rx) && <span className="sale-card-detail muted">{formatRx(gafa.rx)}</span>}
          <span className="sale-card-foot">
            <span className="sale-row-total">{formatMoney(saleTotal(gafa))}</span>
            {isSalePending(gafa) && <span className="pending-badge">{`Pendiente ${formatMoney(saleBalance(gafa))}`}</span>}
          </span>
        </button>
        {canUndo && <UndoButton busy={busy} onClick={undo} />}
      </div>
      <ErrorLine message={error} />
      {question}
    </div>
  );
}
