// The stock ledger of the active branch (/movimientos): newest first, grouped by day,
// with search, type chips and a month filter; a detail dialog per movement; undo for
// the owner when the shop allows it; the `movimiento` deep link. A refused undo is
// shown where it was asked for: in the dialog, or under the row.
import { useRef, useState, type KeyboardEvent } from 'react';
import type { Movement } from '../../domain/records';
import { clockTime, groupByDay, parseTimestamp } from '../../domain/dates';
import { listMovements, undoMovement } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { errorMessage } from '../../ipc/errors';
import { useMovements } from './queries';
import { useShortcut } from '../../shell/ShortcutProvider';
import { useSucursal } from '../../shell/SucursalProvider';
import { useActor } from '../../start/ActorGate';
import { FilterChips } from '../../common/FilterChips';
import { RefreshButton, UndoButton } from '../../common/IconButtons';
import { ExportButton, monthDays } from '../../common/ExportButton';
import { ErrorLine } from '../../common/ErrorLine';
import { ListState, failedRead } from '../../common/ListState';
import { Notice, useNotice } from '../../common/Notice';
import { PeriodFilter, periodRange, type Period } from '../../common/PeriodFilter';
import { SearchBox } from '../../common/SearchBox';
import { useDebounced } from '../../common/useDebounced';
import { DeepLink } from '../../common/sale/DeepLink';
import { MovementDetailDialog } from './MovementDetailDialog';
import { Quantity } from './Quantity';
import { canUndoMovement, movementSummary, saleLink } from './movementText';
import { Link } from 'react-router';
import { undoMovementAsk, useConfirm } from '../../common/useConfirm';
import './movimientos.css';

export const LATEST_LIMIT = 150;
const NOTICE_MS = 3000;
export const MOVIMIENTO_DESHECHO = 'Movimiento deshecho';

const TIPO_CHIPS = [
  { value: '' as const, label: 'Todos' },
  { value: 'ingreso' as const, label: 'Ingreso' },
  { value: 'salida_venta' as const, label: 'Salida venta' },
  { value: 'ajuste' as const, label: 'Ajuste' },
  { value: 'merma' as const, label: 'Merma' },
  { value: 'salida_otra' as const, label: 'Salida otra' },
];
type TipoFilter = (typeof TIPO_CHIPS)[number]['value'];

// Where an undo was asked for, so that its failure is shown there.
type UndoPlace = { id: string; where: 'row' | 'dialog' };

export function MovimientosScreen() {
  const { allowUndo } = useSucursal();
  const { current } = useActor();
  const searchRef = useRef<HTMLInputElement>(null);
  const [text, setText] = useState('');
  const [tipo, setTipo] = useState<TipoFilter>('');
  const [period, setPeriod] = useState<Period>({ month: '', year: '' });
  const [open, setOpen] = useState<Movement | null>(null);
  const [undoing, setUndoing] = useState<UndoPlace | null>(null);
  const [failed, setFailed] = useState<(UndoPlace & { message: string }) | null>(null);
  const [notice, showNotice] = useNotice();

  useShortcut('search.focus', () => searchRef.current?.focus());

  const q = useDebounced(text.trim());
  const range = periodRange(period);
  const list = useMovements(q, tipo, range?.from ?? '', range?.to ?? '', range ? undefined : LATEST_LIMIT);
  const rows = list.data ?? [];
  const canUndo = (m: Movement) => canUndoMovement(m, allowUndo, current?.role);

  const undoChange = useChange(undoMovement, 'dataLists', { ownerOnly: true });
  const { confirm, asking, element: question } = useConfirm();
  const undo = async (m: Movement, where: UndoPlace['where']) => {
    if (undoing || asking) return;
    setFailed(null);
    if (!(await confirm(undoMovementAsk(m.item_nombre)))) return;
    setUndoing({ id: m.id, where });
    try {
      await undoChange(m.id);
      if (where === 'dialog') setOpen(null);
      showNotice(MOVIMIENTO_DESHECHO, NOTICE_MS);
    } catch (e) {
      setFailed({ id: m.id, where, message: errorMessage(e) });
    } finally {
      setUndoing(null);
    }
  };

  const openMovement = (m: Movement) => {
    setFailed(null);
    setOpen(m);
  };

  return (
    <section className="screen movimientos" aria-labelledby="screen-title">
      <div className="screen-head">
        <h1 id="screen-title">Movimientos</h1>
      </div>
      <div className="search-bar">
        <SearchBox ref={searchRef} value={text} onChange={setText} placeholder="Buscar artículo" label="Buscar movimientos" autoFocus />
        <PeriodFilter value={period} onChange={setPeriod} />
        <RefreshButton onRefresh={() => list.refetch()} fetching={list.isFetching && !list.isPending} />
        <ExportButton tipo="movimientos" options={() => monthDays(period.year, period.month)} title="Descargar los movimientos del periodo elegido (todos si no hay periodo) como CSV" />
      </div>
      <FilterChips label="Tipo de movimiento" chips={TIPO_CHIPS} value={tipo} onChange={setTipo} />
      <ListState
        loading={list.isPending}
        loadingText="Cargando movimientos…"
        failed={failedRead(list)}
        empty={rows.length === 0}
        emptyText="Sin movimientos."
        skeleton="ledger"
        label="Movimientos"
      >
        {groupByDay(rows, (m) => m.created_at).map((g) => (
          <div className="day-group" key={g.date}>
            <h2 className="day-label">{g.date}</h2>
            {g.items.map((m) => (
              <MovementRow
                key={m.id}
                movement={m}
                selected={open?.id === m.id}
                canUndo={canUndo(m)}
                undoing={undoing?.id === m.id && undoing.where === 'row'}
                error={failed?.id === m.id && failed.where === 'row' ? failed.message : null}
                onOpen={() => openMovement(m)}
                onUndo={() => undo(m, 'row')}
              />
            ))}
          </div>
        ))}
      </ListState>

      {open && (
        <MovementDetailDialog
          movement={open}
          canUndo={canUndo(open)}
          undoing={undoing?.id === open.id && undoing.where === 'dialog'}
          error={failed?.id === open.id && failed.where === 'dialog' ? failed.message : null}
          onUndo={() => undo(open, 'dialog')}
          onClose={() => {
            // The Escape that closes the question is not also meant for the dialog under it.
            if (asking) return;
            setOpen(null);
            setFailed(null);
          }}
        />
      )}
      <DeepLink
        param="movimiento"
        read={async (id: string) => (await listMovements({ id, limit: 1 }))[0] ?? null}
        open={(m: Movement) => openMovement(m)}
      />
      {question}
      <Notice text={notice} />
    </section>
  );
}

function MovementRow({ movement: m, selected, canUndo, undoing, error, onOpen, onUndo }: {
  movement: Movement;
  selected: boolean;
  canUndo: boolean;
  undoing: boolean;
  error: string | null;
  onOpen: () => void;
  onUndo: () => void;
}) {
  const onKey = (e: KeyboardEvent) => {
    if (e.target !== e.currentTarget) return;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      onOpen();
    }
  };
  const at = parseTimestamp(m.created_at);
  const summary = movementSummary(m);
  return (
    <div className="movement-item">
      <div
        className={['movement-row', selected ? 'is-selected' : '', m.reverted_at ? 'is-reverted' : ''].filter(Boolean).join(' ')}
        role="button"
        tabIndex={0}
        aria-pressed={selected}
        onClick={onOpen}
        onKeyDown={onKey}
      >
        <div className="movement-row-main">
          <span className="movement-row-name">{m.item_nombre}</span>
          <span className="movement-row-sub">
            <time dateTime={m.created_at}>{at ? clockTime(at) : ''}</time>
            {summary && ` · ${summary}`}
          </span>
        </div>
        <Quantity cantidad={m.cantidad} />
        {saleLink(m) && (
          <span className="movement-row-actions" onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
            <Link className="movement-sale-link" to={saleLink(m) as string} title="Esta salida se deshace con su venta">Ver venta</Link>
          </span>
        )}
        {canUndo && (
          <span className="movement-row-actions" onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
            <UndoButton onClick={onUndo} busy={undoing} />
          </span>
        )}
      </div>
      {error && (
        <div className="movement-row-error">
          <ErrorLine message={error} />
        </div>
      )}
    </div>
  );
}
