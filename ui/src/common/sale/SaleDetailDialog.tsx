// The sale-detail dialog, opened from the sales list and from a patient's sale cards.
// It works on a copy of the sale: the lens details and the prescription being edited
// start from the sale's and start again whenever the opener passes another sale (the
// opener passes back every sale this dialog reports, so a saved edit or a payment
// replaces unsaved edits with what is stored).
import { useState } from 'react';
import { Link } from 'react-router';
import { FlaskConical, Printer } from 'lucide-react';
import type { Cliente, Cobro, Encargo, Gafa, Lunas, Rx } from '../../domain/records';
import { formatMoney } from '../../domain/money';
import { fullName } from '../../domain/names';
import { defaultRx } from '../../domain/rx';
import { saleBalance, saleBreakdown, saleNoteNumber, saleTimeline, saleTitle, saleTotal, type TimelineEntry } from '../../domain/sale';
import { roleLabel } from '../../domain/vocabulary';
import { anularCobro, createCobro, updateGafa } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { Dialog } from '../Dialog';
import { Button } from '../Button';
import { ErrorLine } from '../ErrorLine';
import { useBusyAction } from '../useBusyAction';
import { UndoButton } from '../IconButtons';
import { anularCobroAsk, undoSaleAsk, useConfirm } from '../useConfirm';
import { Timestamp } from '../Timestamp';
import { LunasFields } from './LunasFields';
import { RxFields } from './RxFields';
import { PaymentEntry } from './PaymentEntry';
import { PaymentList } from './PaymentList';
import { emptyPaymentInput, paymentToSend, type PaymentInput } from './paymentInput';
import { useSaleViewer } from './saleViewer';
import { NewEncargoDialog } from '../encargo/NewEncargoDialog';
import { SaleTicketPrint } from '../../print/SaleTicketPrint';
import './saleDialogs.css';

type DetailTab = 'montura' | 'lunas' | 'graduacion' | 'cobros';

export interface SaleDetailDialogProps {
  cliente: Cliente;
  gafa: Gafa;
  onClose: () => void;
  onUpdated: (gafa: Gafa) => void;
  // Runs the undo of this sale; the opener shows its notice and closes the dialog.
  onUndo: (gafaId: string) => Promise<void>;
}

function authorText(e: TimelineEntry): string {
  const { nombre, role } = e.author;
  if (nombre && role) return `${nombre} · ${roleLabel(role)}`;
  return nombre ?? (role ? roleLabel(role) : '');
}

// Equal as data: key order and absent-or-undefined members aside.
function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ao = a as Record<string, unknown>;
  const bo = b as Record<string, unknown>;
  const keys = new Set([...Object.keys(ao), ...Object.keys(bo)].filter((k) => ao[k] !== undefined || bo[k] !== undefined));
  for (const k of keys) if (!sameValue(ao[k], bo[k])) return false;
  return true;
}

function frameLine(gafa: Gafa) {
  return gafa.items.find((l) => l.item_plantilla === 'montura') ?? gafa.items[0] ?? null;
}

export function SaleDetailDialog({ cliente, gafa, onClose, onUpdated, onUndo }: SaleDetailDialogProps) {
  const viewer = useSaleViewer();
  const [sale, setSale] = useState<Gafa>(gafa);
  const [rx, setRx] = useState<Rx>(gafa.rx ?? defaultRx());
  const [lunas, setLunas] = useState<Lunas>(gafa.lunas ?? {});
  // The lens fields keep their own typed text; a new key starts them from the sale.
  const [formKey, setFormKey] = useState(0);
  const [tab, setTab] = useState<DetailTab>('montura');
  // One action at a time (saving an edit, a payment, a void, the undo); `doing` says
  // which control shows it.
  const { busy, error, run } = useBusyAction();
  const [doing, setDoing] = useState<string | null>(null);
  const [undone, setUndone] = useState(false);
  const [payment, setPayment] = useState<PaymentInput>(emptyPaymentInput());
  const [printing, setPrinting] = useState(false);
  const [newEncargo, setNewEncargo] = useState(false);
  const [encargo, setEncargo] = useState<Encargo | null>(null);
  const saveEdit = useChange(updateGafa, 'dataLists');
  const addCobro = useChange(createCobro, 'dataLists');
  const voidCobro = useChange(anularCobro, 'dataLists', { ownerOnly: true });

  const adopt = (next: Gafa) => {
    setSale(next);
    setRx(next.rx ?? defaultRx());
    setLunas(next.lunas ?? {});
    setFormKey((k) => k + 1);
  };

  const [passed, setPassed] = useState(gafa);
  if (passed !== gafa) {
    setPassed(gafa);
    adopt(gafa);
  }

  const tracks = sale.controla_cobro === 1;
  const edited = { ...sale, rx, lunas };
  const total = saleTotal(edited);
  const balance = saleBalance(edited);
  const storedBalance = saleBalance(sale);
  const toSend = paymentToSend(payment);
  const timeline = saleTimeline(sale);
  const tabs: { id: DetailTab; label: string }[] = [
    { id: 'montura', label: 'Montura' },
    { id: 'lunas', label: 'Lunas' },
    { id: 'graduacion', label: 'Graduación' },
    ...(tracks ? [{ id: 'cobros' as const, label: 'Cobros' }] : []),
  ];
  const line = frameLine(sale);
  const busyAny = busy || undone;
  // "Guardar" waits for an edit of the open tab: saving what is stored changes nothing.
  const changed =
    tab === 'lunas' ? !sameValue(lunas, sale.lunas ?? {}) : tab === 'graduacion' ? !sameValue(rx, sale.rx ?? defaultRx()) : false;

  const report = (next: Gafa) => {
    adopt(next);
    onUpdated(next);
  };

  const act = (what: string, action: () => Promise<unknown>) =>
    run(async () => {
      setDoing(what);
      try {
        await action();
      } finally {
        setDoing(null);
      }
    });

  const guardar = () => {
    if ((tab !== 'lunas' && tab !== 'graduacion') || !changed) return;
    const patch = tab === 'lunas' ? { lunas } : { rx };
    return act('guardar', async () => report(await saveEdit(sale.id, patch)));
  };

  const cobrar = () => {
    if (!toSend) return;
    return act('cobrar', async () => {
      const next = await addCobro(sale.id, toSend);
      setPayment({ ...emptyPaymentInput(), medio: payment.medio });
      report(next);
    });
  };

  const { confirm, asking, element: question } = useConfirm();
  const anular = async (c: Cobro) => {
    if (busyAny || !(await confirm(anularCobroAsk(formatMoney(c.monto))))) return;
    return act(`anular:${c.id}`, async () => report(await voidCobro(sale.id, c.id)));
  };

  // After a successful undo the opener closes the dialog; until then it stays busy.
  const deshacer = async () => {
    if (busyAny || !(await confirm(undoSaleAsk(fullName(sale.cliente ?? cliente))))) return;
    return act('deshacer', async () => {
      await onUndo(sale.id);
      setUndone(true);
    });
  };

  return (
    // While a guarded action runs (its prompt may be open on top) the dialog stays,
    // so the outcome, "Cancelado" included, is shown here.
    <>
    <Dialog
      title={saleTitle(sale)}
      kicker={`N° ${saleNoteNumber(sale)} · ${fullName(cliente)}`}
      wide
      onClose={() => !busyAny && !asking && !printing && !newEncargo && onClose()}
      className="sale-detail"
      actions={
        <Button variant="ghost" small onClick={() => setPrinting(true)}>
          <Printer size={14} aria-hidden="true" />
          Imprimir
        </Button>
      }
    >
      <ol className="sale-timeline" aria-label="Historial de la venta">
        {timeline.map((e) => {
          const who = authorText(e);
          const marked = e.kind === tab;
          return (
            <li key={e.kind}>
              <button
                type="button"
                className={marked ? 'timeline-entry is-marked' : 'timeline-entry'}
                aria-current={marked ? 'step' : undefined}
                onClick={() => setTab(e.kind)}
              >
                <span className="timeline-label">{e.label}</span>
                {who && <span className="timeline-author muted">{who}</span>}
                {e.at && <Timestamp iso={e.at} />}
              </button>
            </li>
          );
        })}
      </ol>

      <div className="step-tabs" role="tablist" aria-label="Ficha de la venta">
        {tabs.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            aria-selected={tab === t.id}
            className={tab === t.id ? 'step-tab is-selected' : 'step-tab'}
            onClick={() => setTab(t.id)}
          >
            {t.label}
          </button>
        ))}
      </div>

      <div role="tabpanel" className="step-panel">
        {tab === 'montura' && (
          <p className="frame-line">{line ? line.item_nombre + (line.item_codigo ? ` · ${line.item_codigo}` : '') : 'Sin montura.'}</p>
        )}
        {tab === 'lunas' && <LunasFields key={formKey} value={lunas} onChange={setLunas} />}
        {tab === 'graduacion' && <RxFields value={rx} onChange={setRx} />}
        {tab === 'cobros' && (
          <div className="cobros-tab">
            <PaymentList cobros={sale.cobros} canAnular={viewer.canAnular} annulling={doing?.startsWith('anular:') ? doing.slice('anular:'.length) : null} onAnular={anular} />
            {viewer.canCobro && (
              <div className="cobro-new">
                <PaymentEntry value={payment} onChange={setPayment} balance={storedBalance} disabled={storedBalance <= 0} />
                <div className="cobro-actions">
                  <Button loading={doing === 'cobrar'} disabled={storedBalance <= 0 || !toSend} onClick={cobrar}>
                    Registrar cobro
                  </Button>
                </div>
              </div>
            )}
          </div>
        )}
      </div>

      <ErrorLine message={error} />
      {encargo && (
        <p className="encargo-created" role="status">
          {'Encargo registrado · '}
          <Link to={`/encargos?encargo=${encodeURIComponent(encargo.id)}`}>Ver encargos</Link>
        </p>
      )}

      <div className="sale-footer">
        <dl className="sale-breakdown">
          {saleBreakdown(edited).map((part) => (
            <div key={part.key} className="breakdown-line">
              <dt>{part.label}</dt>
              <dd>{formatMoney(part.amount)}</dd>
            </div>
          ))}
          <div className="breakdown-line is-total">
            <dt>Total</dt>
            <dd>{formatMoney(total)}</dd>
          </div>
          {tracks && (
            <>
              <div className="breakdown-line">
                <dt>Pagado</dt>
                <dd>{formatMoney(total - balance)}</dd>
              </div>
              <div className="breakdown-line is-saldo">
                <dt>Saldo</dt>
                <dd>{formatMoney(balance)}</dd>
              </div>
            </>
          )}
        </dl>
        <div className="sale-footer-actions">
          {viewer.canUndo && <UndoButton busy={doing === 'deshacer' || undone} onClick={deshacer} />}
          <Button variant="ghost" onClick={() => setNewEncargo(true)}>
            <FlaskConical size={16} aria-hidden="true" />
            Encargo
          </Button>
          <Button loading={doing === 'guardar'} disabled={!changed} onClick={guardar}>
            Guardar
          </Button>
        </div>
      </div>
    </Dialog>
    {question}
    {printing && <SaleTicketPrint gafa={{ ...sale, cliente: sale.cliente ?? cliente }} onClose={() => setPrinting(false)} />}
    {newEncargo && (
      <NewEncargoDialog
        venta={{ ...sale, cliente: sale.cliente ?? cliente }}
        onClose={() => setNewEncargo(false)}
        onCreated={(e) => {
          setNewEncargo(false);
          setEncargo(e);
        }}
      />
    )}
    </>
  );
}
