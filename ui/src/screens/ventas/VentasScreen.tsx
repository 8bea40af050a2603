// The sales page (/ventas): past sales newest first, filtered by text, month and
// unpaid state; the new-sale and sale-detail dialogs; the `gafa` deep link.
import { useRef, useState, type KeyboardEvent } from 'react';
import { Glasses } from 'lucide-react';
import type { Cliente, Gafa, HistorialEntry } from '../../domain/records';
import { formatMoney } from '../../domain/money';
import { fullName } from '../../domain/names';
import { isSalePending, saleBalance, saleNoteNumber, saleTitle, saleTotal } from '../../domain/sale';
import { getGafa } from '../../ipc/operations';
import { useHistorialPages } from './queries';
import { useShortcut } from '../../shell/ShortcutProvider';
import { Button } from '../../common/Button';
import { ExportButton, monthDays } from '../../common/ExportButton';
import { FilterChips } from '../../common/FilterChips';
import { RefreshButton } from '../../common/IconButtons';
import { ListState, failedRead } from '../../common/ListState';
import { Notice, useNotice } from '../../common/Notice';
import { PeriodFilter, periodRange, type Period } from '../../common/PeriodFilter';
import { SearchBox } from '../../common/SearchBox';
import { Timestamp } from '../../common/Timestamp';
import { ningunaVentaCoincide } from '../../common/noMatch';
import { ShowMore, countText } from '../../common/ShowMore';
import { useDebounced } from '../../common/useDebounced';
import { DeepLink } from '../../common/sale/DeepLink';
import { NewSaleDialog } from '../../common/sale/NewSaleDialog';
import { SaleDetailDialog } from '../../common/sale/SaleDetailDialog';
import { VENTA_DESHECHA, useUndoGafa } from '../../common/sale/useUndoGafa';
import { ventaRegistrada } from '../../common/sale/notices';
import '../../common/sale/counterList.css';

type CobroFilter = '' | 'pendiente';
const COBRO_CHIPS = [
  { value: '' as const, label: 'Todas' },
  { value: 'pendiente' as const, label: 'Por cobrar' },
];
export const NOTICE_MS = 2800;

interface OpenSale {
  cliente: Cliente;
  gafa: Gafa;
}

export function VentasScreen() {
  const searchRef = useRef<HTMLInputElement>(null);
  const [text, setText] = useState('');
  const [period, setPeriod] = useState<Period>({ month: '', year: '' });
  const [cobro, setCobro] = useState<CobroFilter>('');
  const [newSale, setNewSale] = useState(false);
  const [open, setOpen] = useState<OpenSale | null>(null);
  const [notice, showNotice] = useNotice();
  const undo = useUndoGafa();

  useShortcut('search.focus', () => searchRef.current?.focus());

  const q = useDebounced(text.trim());
  const range = periodRange(period);
  // The latest sales, then the next page only as the person scrolls (a new filter starts
  // again at one page), with the true total of the search.
  const { list, rows: entries, total, hasMore, more } = useHistorialPages(q, range?.from ?? '', range?.to ?? '', cobro);
  const rows = entries.filter((h): h is HistorialEntry & { gafa: Gafa } => !!h.gafa);


  const emptyText = q
    ? ningunaVentaCoincide(q)
    : cobro === 'pendiente'
      ? 'Sin ventas por cobrar.'
      : range
        ? 'Sin ventas en este periodo.'
        : 'Sin ventas.';

  return (
    <section className="screen ventas" aria-labelledby="screen-title">
      <div className="screen-head">
        <h1 id="screen-title">Ventas</h1>
      </div>
      <div className="search-bar">
        <SearchBox ref={searchRef} value={text} onChange={setText} placeholder="Buscar cliente, montura o graduación" label="Buscar ventas" autoFocus />
        <PeriodFilter value={period} onChange={setPeriod} />
        <RefreshButton onRefresh={() => list.refetch()} fetching={list.isFetching && !list.isPending} />
        <ExportButton tipo="ventas" options={() => monthDays(period.year, period.month)} title="Descargar las ventas del periodo elegido (todas si no hay periodo) como CSV" />
        <Button onClick={() => setNewSale(true)}>
          <Glasses size={16} aria-hidden="true" />
          Nueva venta
        </Button>
      </div>
      <FilterChips label="Cobro" chips={COBRO_CHIPS} value={cobro} onChange={setCobro} />
      {total !== null && rows.length > 0 && <p className="muted list-total">{countText(total, 'venta', 'ventas')}</p>}
      <ListState
        loading={list.isPending}
        loadingText="Cargando ventas…"
        failed={failedRead(list)}
        empty={rows.length === 0}
        emptyText={emptyText}
        skeleton="historial"
        label="Ventas"
      >
        {rows.map((h) => (
          <SaleRow key={h.gafa.id} cliente={h.cliente} gafa={h.gafa} onOpen={() => setOpen({ cliente: h.cliente, gafa: h.gafa })} />
        ))}
        {hasMore && <ShowMore remaining={total === null ? null : total - rows.length} label="Mostrar más ventas" onMore={more} />}
      </ListState>

      {newSale && (
        <NewSaleDialog
          onClose={() => setNewSale(false)}
          onSaved={(gafa) => {
            setNewSale(false);
            showNotice(ventaRegistrada(gafa.cliente), NOTICE_MS);
          }}
        />
      )}
      {open && (
        <SaleDetailDialog
          cliente={open.cliente}
          gafa={open.gafa}
          onClose={() => setOpen(null)}
          onUpdated={(gafa) => {
            setOpen((prev) => (prev ? { ...prev, gafa } : prev));
          }}
          onUndo={async (id) => {
            await undo(id);
            showNotice(VENTA_DESHECHA, NOTICE_MS);
            setOpen(null);
          }}
        />
      )}
      <DeepLink param="gafa" read={getGafa} open={(gafa: Gafa) => gafa.cliente && setOpen({ cliente: gafa.cliente, gafa })} />
      <Notice text={notice} />
    </section>
  );
}

function SaleRow({ cliente, gafa, onOpen }: { cliente: Cliente; gafa: Gafa; onOpen: () => void }) {
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      onOpen();
    }
  };
  return (
    <div className="sale-row" role="button" tabIndex={0} onClick={onOpen} onKeyDown={onKey}>
      <div className="sale-row-main">
        <span className="sale-row-name">{fullName(cliente)}</span>
        <span className="sale-row-title muted">
          <span className="sale-row-number">{`N° ${saleNoteNumber(gafa)}`}</span>
          <Glasses size={14} aria-hidden="true" />
          {saleTitle(gafa)}
        </span>
      </div>
      {isSalePending(gafa) && <span className="pending-badge">{`Pendiente ${formatMoney(saleBalance(gafa))}`}</span>}
      <div className="sale-row-right">
        <span className="sale-row-total">{formatMoney(saleTotal(gafa))}</span>
        <Timestamp iso={gafa.created_at} stacked />
      </div>
    </div>
  );
}
