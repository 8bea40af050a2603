// The lab-orders page (/encargos): the branch's orders (open ones, or those in one
// state), filtered by text; a new order; each order moved one state forward, its
// laboratory, promised day and cost changed, or its slip printed; late orders marked;
// a ready order's patient told by WhatsApp; the `encargo` deep link marks the order and
// shows it in its state.
import { useEffect, useRef, useState } from 'react';
import { FlaskConical } from 'lucide-react';
import type { Encargo } from '../../domain/records';
import { advanceEncargo, listEncargos, stepBackEncargo } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { errorMessage, isCancelled } from '../../ipc/errors';
import { useEncargos } from './queries';
import { useShortcut } from '../../shell/ShortcutProvider';
import { Button } from '../../common/Button';
import { FilterChips } from '../../common/FilterChips';
import { RefreshButton } from '../../common/IconButtons';
import { ListState, failedRead } from '../../common/ListState';
import { Notice, useNotice } from '../../common/Notice';
import { SearchBox } from '../../common/SearchBox';
import { DeepLink } from '../../common/sale/DeepLink';
import { NewEncargoDialog } from '../../common/encargo/NewEncargoDialog';
import { LabSlipPrint } from '../../print/LabSlipPrint';
import { useActor } from '../../start/ActorGate';
import { useSucursal } from '../../shell/SucursalProvider';
import { listoMessage, whatsappLink } from '../../domain/whatsapp';
import { EditEncargoDialog } from './EditEncargoDialog';
import { EncargoRow } from './EncargoRow';
import { ESTADO_CHIPS, emptyText, matchesText, statusLabel, type EstadoFilter } from './encargoList';
import './encargos.css';

export const NOTICE_MS = 2800;

// The deep link names any order of the branch: open ones first, then delivered ones.
async function findEncargo(id: string): Promise<Encargo | null> {
  const open = await listEncargos();
  const found = open.find((e) => e.id === id);
  if (found) return found;
  return (await listEncargos('entregado')).find((e) => e.id === id) ?? null;
}

export function EncargosScreen() {
  const searchRef = useRef<HTMLInputElement>(null);
  const [text, setText] = useState('');
  const [estado, setEstado] = useState<EstadoFilter>('');
  const [creating, setCreating] = useState(false);
  const [printing, setPrinting] = useState<Encargo | null>(null);
  const [editing, setEditing] = useState<Encargo | null>(null);
  const { opticaNombre, activeSucursal } = useSucursal();
  const [selected, setSelected] = useState<string | null>(null);
  const [advancing, setAdvancing] = useState<string | null>(null);
  const [rowError, setRowError] = useState<{ id: string; message: string } | null>(null);
  const [notice, showNotice] = useNotice();
  const list = useEncargos(estado);
  const now = new Date();

  useShortcut('search.focus', () => searchRef.current?.focus());

  useEffect(() => {
    if (!selected) return;
    const rows = document.querySelectorAll<HTMLElement>('[data-encargo]');
    [...rows].find((r) => r.dataset.encargo === selected)?.scrollIntoView?.({ block: 'nearest' });
  }, [selected, list.data]);

  // The list shows the new state before the row is marked.
  const advanceChange = useChange(advanceEncargo, 'encargos', { waitForLists: true });
  // A step back corrects a mis-press: the owner's, under the owner window.
  const stepBackChange = useChange(stepBackEncargo, 'encargos', { waitForLists: true, guard: 'owner' });
  const { current, pinRequired } = useActor();
  // With PINs the owner's PIN authorises it at any counter; without, only the owner
  // (or nobody chosen, which is the owner) is offered it.
  const ownerMayStepBack = pinRequired || (current?.role ?? 'dueno') === 'dueno';
  const rows = (list.data ?? []).filter((e) => matchesText(e, text));
  // A ready order's patient is told where to collect it: the shop and this branch.
  const whatsappFor = (e: Encargo) =>
    e.status === 'listo' && e.cliente_telefono
      ? whatsappLink(e.cliente_telefono, listoMessage(e.cliente_nombre ?? '', opticaNombre, activeSucursal?.direccion ?? ''))
      : null;

  const move = async (e: Encargo, change: (id: string) => Promise<Encargo>) => {
    if (advancing) return;
    setAdvancing(e.id);
    setRowError(null);
    try {
      const next = await change(e.id);
      showNotice(`${next.ticket} · ${statusLabel(next.status)}`, NOTICE_MS);
      setSelected(next.id);
    } catch (err) {
      if (!isCancelled(err)) setRowError({ id: e.id, message: errorMessage(err) });
    } finally {
      setAdvancing(null);
    }
  };

  return (
    <section className="screen encargos" aria-labelledby="screen-title">
      <div className="screen-head">
        <h1 id="screen-title">Encargos</h1>
      </div>
      <div className="search-bar">
        <SearchBox ref={searchRef} value={text} onChange={setText} placeholder="Buscar ticket o nota" label="Buscar encargos" autoFocus />
        <RefreshButton onRefresh={() => list.refetch()} fetching={list.isFetching && !list.isPending} />
        <Button onClick={() => setCreating(true)}>
          <FlaskConical size={16} aria-hidden="true" />
          Nuevo encargo
        </Button>
      </div>
      <FilterChips label="Estado" chips={ESTADO_CHIPS} value={estado} onChange={setEstado} />
      <ListState
        loading={list.isPending}
        loadingText="Cargando encargos…"
        failed={failedRead(list)}
        empty={rows.length === 0}
        emptyText={emptyText(estado, text.trim() !== '')}
        skeleton="ledger"
        label="Encargos"
      >
        {rows.map((e) => (
          <EncargoRow
            key={e.id}
            encargo={e}
            now={now}
            selected={selected === e.id}
            busy={advancing === e.id}
            error={rowError?.id === e.id ? rowError.message : null}
            onAdvance={() => void move(e, advanceChange)}
            onStepBack={ownerMayStepBack ? () => void move(e, stepBackChange) : undefined}
            onPrint={() => setPrinting(e)}
            onEdit={() => setEditing(e)}
            whatsapp={whatsappFor(e)}
          />
        ))}
      </ListState>

      {creating && (
        <NewEncargoDialog
          onClose={() => setCreating(false)}
          onCreated={(e) => {
            setCreating(false);
            setEstado('');
            setSelected(e.id);
            showNotice(`Encargo creado · ${e.ticket}`, NOTICE_MS);
          }}
        />
      )}
      {editing && (
        <EditEncargoDialog
          encargo={editing}
          onClose={() => setEditing(null)}
          onSaved={(e) => {
            setEditing(null);
            setSelected(e.id);
            showNotice(`Encargo actualizado · ${e.ticket}`, NOTICE_MS);
          }}
        />
      )}
      {printing && <LabSlipPrint encargo={printing} onClose={() => setPrinting(null)} />}
      <DeepLink
        param="encargo"
        read={findEncargo}
        open={(e: Encargo) => {
          setEstado(e.status === 'entregado' ? 'entregado' : '');
          setSelected(e.id);
        }}
      />
      <Notice text={notice} />
    </section>
  );
}
