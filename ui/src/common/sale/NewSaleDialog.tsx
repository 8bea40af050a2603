// The new-sale dialog, opened from the sales page (no patient) and from a patient's
// record (with him, starting on "Montura"). Four steps as tabs; the sale is saved in
// one guarded run: a new patient first, then the sale, so with PINs required one PIN
// covers both calls. The opener receives the new sale and decides what follows.
import { useReducer, type KeyboardEvent } from 'react';
import { Link } from 'react-router';
import { useQuery } from '@tanstack/react-query';
import type { Cliente, Gafa, Item } from '../../domain/records';
import { formatMoney } from '../../domain/money';
import { saleTotal } from '../../domain/sale';
import { fullName } from '../../domain/names';
import { isMontura, medioLabel } from '../../domain/vocabulary';
import { createCliente, createGafa, type GafaInput } from '../../ipc/operations';
import { errorMessage } from '../../ipc/errors';
import { useItems } from '../../shell/queries';
import { useSucursal } from '../../shell/SucursalProvider';
import { useChange } from '../../shell/changes';
import { Dialog } from '../Dialog';
import { Button } from '../Button';
import { ErrorLine } from '../ErrorLine';
import { SearchBox } from '../SearchBox';
import { useBusyAction } from '../useBusyAction';
import { SkeletonRows } from '../Skeleton';
import { ItemRow } from '../ItemRow';
import { useDebounced } from '../useDebounced';
import { apellidoOf } from './PatientNameFields';
import { PatientFormFields } from './PatientFormFields';
import type { PatientForm } from './patientForm';
import { initialNewSaleForm, isNewSaleTouched, newSaleReducer } from './newSaleForm';
import { DESCARTAR_VENTA, useConfirm } from '../useConfirm';
import { LunasFields } from './LunasFields';
import { RxFields } from './RxFields';
import { PaymentEntry } from './PaymentEntry';
import { isUnconfirmed, paymentToSend } from './paymentInput';
import { clienteMeta } from './clienteMeta';
import { clientesQuery } from './clientesQuery';
import { CONFIRMA_COBRO, frameLineCheck, patientCheck, typedFullName, type PatientMode, type SaleStep } from './newSaleRules';
import './saleDialogs.css';

const STEPS: { id: SaleStep; label: string }[] = [
  { id: 'cliente', label: 'Cliente' },
  { id: 'montura', label: 'Montura' },
  { id: 'lunas', label: 'Lunas' },
  { id: 'graduacion', label: 'Graduación' },
];

const PICK_LIMIT = 8;
const blankOrNull = (s: string) => (s.trim() === '' ? null : s.trim());

export interface NewSaleDialogProps {
  cliente?: Cliente | null;
  onClose: () => void;
  onSaved: (gafa: Gafa) => void;
}

export function NewSaleDialog({ cliente, onClose, onSaved }: NewSaleDialogProps) {
  const [form, dispatch] = useReducer(newSaleReducer, cliente, initialNewSaleForm);
  const { step, mode, chosen, clienteQ, patient, frameQ, frame, lunas, rx, payment, error } = form;
  const { busy, run, isRunning } = useBusyAction();
  // A new patient first, then the sale, in one guarded run.
  const saveSale = useChange(async (action: string, newPatient: boolean, input: Omit<GafaInput, 'clienteId'>) => {
    const clienteId =
      !newPatient && chosen
        ? chosen.id
        : (
            await createCliente.as(action)(
              patient.names.nombre.trim(), apellidoOf(patient.names), blankOrNull(patient.telefono), null, blankOrNull(patient.dni),
              blankOrNull(patient.fechaNacimiento),
            )
          ).id;
    return createGafa.as(action)({ clienteId, ...input });
  }, 'dataLists');

  // The draft sale's total by the one sale rule: the frame as its single line, plus the lenses.
  const total = saleTotal({ items: frame ? [{ precio_unitario: frame.precio, cantidad: 1 }] : [], lunas });
  const toSend = paymentToSend(payment);
  const patientName = mode === 'existente' ? fullName(chosen) : typedFullName(patient.names);

  const goTo = (next: SaleStep) => dispatch({ type: 'goTo', step: next });

  // Escape, × and "Cancelar" all come here: a form with anything in it asks first.
  const { confirm, asking, element: question } = useConfirm();
  const close = async () => {
    if (isRunning() || asking) return;
    if (isNewSaleTouched(form, cliente) && !(await confirm(DESCARTAR_VENTA))) return;
    onClose();
  };

  const save = async () => {
    const bad = patientCheck(mode, chosen, patient.names) ?? frameLineCheck(frame);
    if (bad) return dispatch({ type: 'fail', error: bad });
    if (isUnconfirmed(payment)) return dispatch({ type: 'error', message: CONFIRMA_COBRO });
    if (!frame) return;
    // The error line belongs to the form (its steps report there too), so the action
    // puts its own failure there.
    await run(async () => {
      dispatch({ type: 'error', message: null });
      try {
        onSaved(await saveSale(mode !== 'existente', { items: [{ itemId: frame.id, cantidad: 1 }], rx, lunas, cobro: toSend }));
      } catch (e) {
        dispatch({ type: 'error', message: errorMessage(e) });
      }
    });
  };

  const saveLabel = toSend ? `Registrar venta · ${medioLabel(toSend.medio)} ${formatMoney(toSend.monto)}` : 'Registrar venta';
  const totalLine = <p className="sale-total-line">{`Total ${formatMoney(total)}`}</p>;

  return (
    // While a save runs (its PIN prompt may be open on top) the dialog stays, so an
    // Escape that cancels the prompt leaves "Cancelado" readable here.
    <>
    <Dialog title="Nueva venta" wide onClose={close} className="new-sale">
      <div className="step-tabs" role="tablist" aria-label="Pasos de nueva venta">
        {STEPS.map((s) => (
          <button
            key={s.id}
            type="button"
            role="tab"
            aria-selected={step === s.id}
            className={step === s.id ? 'step-tab is-selected' : 'step-tab'}
            onClick={() => goTo(s.id)}
          >
            {s.label}
          </button>
        ))}
      </div>

      <div role="tabpanel" className="step-panel">
        {step === 'cliente' && (
          <ClienteStep
            mode={mode}
            onMode={(m) => dispatch({ type: 'switchMode', mode: m })}
            chosen={chosen}
            onChoose={(c) => dispatch({ type: 'chooseCliente', cliente: c })}
            onForget={() => dispatch({ type: 'forgetCliente' })}
            query={clienteQ}
            onQuery={(q) => dispatch({ type: 'clienteQuery', q })}
            patient={patient}
            onPatient={(value) => dispatch({ type: 'patient', value })}
          />
        )}
        {step === 'montura' && (
          <>
            <p className="muted sale-summary">{`${patientName} · ${mode === 'existente' ? 'Cliente existente' : 'Cliente nuevo'}`}</p>
            <FrameStep
              query={frameQ}
              onQuery={(q) => dispatch({ type: 'frameQuery', q })}
              frame={frame}
              onChoose={(item) => dispatch({ type: 'chooseFrame', item })}
              onForget={() => dispatch({ type: 'forgetFrame' })}
            />
            {totalLine}
          </>
        )}
        {step === 'lunas' && (
          <>
            <LunasFields value={lunas} onChange={(value) => dispatch({ type: 'lunas', value })} />
            {totalLine}
          </>
        )}
        {step === 'graduacion' && <RxFields value={rx} onChange={(value) => dispatch({ type: 'rx', value })} />}
      </div>

      <ErrorLine message={error} />
      {step !== 'cliente' && <PaymentEntry value={payment} onChange={(value) => dispatch({ type: 'payment', value })} balance={total} />}

      <div className="dialog-buttons">
        {step === 'cliente' ? (
          <>
            <Button variant="ghost" onClick={close}>Cancelar</Button>
            <Button onClick={() => goTo('montura')}>Continuar</Button>
          </>
        ) : (
          <>
            <Button variant="ghost" onClick={() => goTo('cliente')}>Atrás</Button>
            <Button variant="salida" loading={busy} disabled={!frame || isUnconfirmed(payment)} onClick={save}>
              {saveLabel}
            </Button>
          </>
        )}
      </div>
    </Dialog>
    {question}
    </>
  );
}

interface ClienteStepProps {
  mode: PatientMode;
  onMode: (m: PatientMode) => void;
  chosen: Cliente | null;
  onChoose: (c: Cliente) => void;
  onForget: () => void;
  query: string;
  onQuery: (q: string) => void;
  patient: PatientForm;
  onPatient: (value: PatientForm) => void;
}

function ClienteStep(p: ClienteStepProps) {
  return (
    <div className="cliente-step">
      <div className="mode-radios" role="radiogroup" aria-label="Tipo de cliente">
        {(['existente', 'nuevo'] as const).map((m) => (
          <label key={m} className={p.mode === m ? 'mode-radio is-checked' : 'mode-radio'}>
            <input type="radio" name="tipo-cliente" checked={p.mode === m} onChange={() => p.onMode(m)} />
            {m === 'existente' ? 'Cliente existente' : 'Cliente nuevo'}
          </label>
        ))}
      </div>
      {p.mode === 'existente' && p.chosen && (
        <div className="chosen-card">
          <div className="chosen-main">
            <span className="kicker">Cliente existente</span>
            <strong>{fullName(p.chosen)}</strong>
            {clienteMeta(p.chosen) && <span className="muted pick-meta">{clienteMeta(p.chosen)}</span>}
          </div>
          <Button variant="ghost" small onClick={p.onForget}>Cambiar</Button>
        </div>
      )}
      {p.mode === 'existente' && !p.chosen && (
        <ClientePicker query={p.query} onQuery={p.onQuery} onChoose={p.onChoose} onNew={() => p.onMode('nuevo')} />
      )}
      {p.mode === 'nuevo' && (
        <PatientFormFields value={p.patient} onChange={p.onPatient} />
      )}
    </div>
  );
}

function ClientePicker({ query, onQuery, onChoose, onNew }: { query: string; onQuery: (q: string) => void; onChoose: (c: Cliente) => void; onNew: () => void }) {
  const { opticaId } = useSucursal();
  const debounced = useDebounced(query.trim());
  const list = useQuery(clientesQuery(opticaId, debounced, PICK_LIMIT));
  const results = list.data ?? [];
  const settling = query.trim() !== debounced || list.isPending;
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' && !settling && results.length === 1) {
      e.preventDefault();
      onChoose(results[0]);
    }
  };
  return (
    <div className="picker" onKeyDown={onKey}>
      <SearchBox value={query} onChange={onQuery} placeholder="Nombre, DNI o teléfono" label="Buscar cliente existente" autoFocus />
      {settling ? (
        <div className="pick-list" aria-busy="true">
          <span className="sr-only" role="status">Cargando clientes…</span>
          <SkeletonRows variant="pick" rows={4} />
        </div>
      ) : results.length === 0 && query.trim() !== '' ? (
        <p className="muted pick-none">
          Nadie coincide.{' '}
          <button type="button" className="text-btn" onClick={onNew}>Registrar cliente nuevo</button>
        </p>
      ) : (
        <div className="pick-list">
          {results.map((c) => (
            <button key={c.id} type="button" className="pick-btn" onClick={() => onChoose(c)}>
              <strong>{fullName(c)}</strong>
              {clienteMeta(c) && <span className="muted pick-meta">{clienteMeta(c)}</span>}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

function FrameStep({ query, onQuery, frame, onChoose, onForget }: { query: string; onQuery: (q: string) => void; frame: Item | null; onChoose: (i: Item) => void; onForget: () => void }) {
  const debounced = useDebounced(query.trim());
  const searching = query.trim() !== '';
  const found = useItems({ q: debounced, plantillas: ['montura'], limit: 8, stocked: true }, { enabled: debounced !== '' });
  const recent = useItems({ plantillas: ['montura'], limit: 6, stocked: true, sort: 'recent_stock' }, { enabled: !searching && !frame });
  const shown = searching
    ? (found.data ?? []).filter((i) => isMontura(i.plantilla))
    : (recent.data ?? []).filter((i) => isMontura(i.plantilla) && (i.stock_actual ?? 0) > 0);
  const loading = searching ? debounced === '' || (found.isFetching && shown.length === 0) || found.isPending : recent.isPending;
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' && searching && !loading && shown.length === 1) {
      e.preventDefault();
      onChoose(shown[0]);
    }
  };
  return (
    <div className="frame-step">
      <div onKeyDown={onKey}>
        <SearchBox value={query} onChange={onQuery} placeholder="Código o modelo" label="Buscar montura en stock" autoFocus />
      </div>
      {frame && (
        <div className="chosen-frame">
          <span className="chosen-frame-name">{frame.nombre}</span>
          <span className="chosen-frame-price">{formatMoney(frame.precio)}</span>
          <Button variant="ghost" small onClick={onForget}>Quitar</Button>
        </div>
      )}
      {(searching || !frame) &&
        (loading ? (
          <div className="pick-list" aria-busy="true">
            <span className="sr-only" role="status">Cargando monturas…</span>
            <SkeletonRows variant="stock" rows={6} />
          </div>
        ) : shown.length === 0 ? (
          searching ? (
            <p className="muted pick-none">Ninguna montura coincide.</p>
          ) : (
            <p className="muted pick-none">
              No hay monturas con stock en esta sucursal. <Link to="/inventario">Abre Inventario</Link>
            </p>
          )
        ) : (
          <div className="pick-list frame-list">
            {shown.map((item) => (
              <ItemRow key={item.id} item={item} showStock showPrice selected={frame?.id === item.id} onSelect={() => onChoose(item)} />
            ))}
          </div>
        ))}
    </div>
  );
}
