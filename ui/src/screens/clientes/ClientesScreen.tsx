// The patients page (/clientes): the list with its name order, "Nuevo cliente", the
// patient record, and the sale dialogs opened from it; the `cliente` deep link.
import { useRef, useState, type KeyboardEvent } from 'react';
import { Phone, UserPlus } from 'lucide-react';
import type { Cliente, Gafa } from '../../domain/records';
import { fullName, fullNameApellidoFirst } from '../../domain/names';
import { formatPhone } from '../../domain/phone';
import { countClientes, getCliente, searchClientes } from '../../ipc/operations';
import { useShortcut } from '../../shell/ShortcutProvider';
import { useSucursal } from '../../shell/SucursalProvider';
import { Button } from '../../common/Button';
import { ExportButton } from '../../common/ExportButton';
import { FilterChips } from '../../common/FilterChips';
import { RefreshButton } from '../../common/IconButtons';
import { ListState, failedRead } from '../../common/ListState';
import { Notice, useNotice } from '../../common/Notice';
import { SearchBox } from '../../common/SearchBox';
import { Timestamp } from '../../common/Timestamp';
import { nadieCoincide } from '../../common/noMatch';
import { ShowMore, countText } from '../../common/ShowMore';
import { queryKeys } from '../../shell/queryKeys';
import { useDebounced } from '../../common/useDebounced';
import { DeepLink } from '../../common/sale/DeepLink';
import { NewSaleDialog } from '../../common/sale/NewSaleDialog';
import { SaleDetailDialog } from '../../common/sale/SaleDetailDialog';
import { VENTA_DESHECHA, useUndoGafa } from '../../common/sale/useUndoGafa';
import { ventaRegistrada } from '../../common/sale/notices';
import { usePagedList } from '../../shell/pagedQuery';
import { ClienteRecordDialog } from './ClienteRecordDialog';
import { NewClienteDialog } from './NewClienteDialog';
import { useListView, type ListView } from './listView';
import '../../common/sale/counterList.css';
import './clientes.css';

const LIST_LIMIT = 200;
const NOTICE_MS = 2800;
const VIEW_CHIPS = [
  { value: 'apellido' as const, label: 'Por apellido' },
  { value: 'nombre' as const, label: 'Por nombre' },
];

export function ClientesScreen() {
  const { opticaId } = useSucursal();
  const searchRef = useRef<HTMLInputElement>(null);
  const [text, setText] = useState('');
  const [view, setView] = useListView();
  const [creating, setCreating] = useState(false);
  const [record, setRecord] = useState<Cliente | null>(null);
  const [sale, setSale] = useState<{ cliente: Cliente; gafa: Gafa } | null>(null);
  const [saleFor, setSaleFor] = useState<Cliente | null>(null);
  const [notice, showNotice] = useNotice();
  const undo = useUndoGafa();

  useShortcut('search.focus', () => searchRef.current?.focus());

  const q = useDebounced(text.trim());
  // A page of LIST_LIMIT patients, then the next page only as the person scrolls; the
  // search runs over all of them, and the total is counted when a page comes back full.
  const { list, rows, total, hasMore, more } = usePagedList<Cliente, number>({
    queryKey: [...queryKeys.clientes(opticaId, q), 'paginas'],
    page: LIST_LIMIT,
    fetchPage: (offset) => (offset ? searchClientes(q, LIST_LIMIT, offset) : searchClientes(q, LIST_LIMIT)),
    nextPosition: (held) => held.length,
    countKey: [...queryKeys.clientes(opticaId, q), 'total'],
    count: () => countClientes(q),
  });


  const undoSale = async (id: string) => {
    await undo(id);
    showNotice(VENTA_DESHECHA, NOTICE_MS);
  };

  return (
    <section className="screen clientes" aria-labelledby="screen-title">
      <div className="screen-head">
        <h1 id="screen-title">Clientes</h1>
      </div>
      <div className="search-bar">
        <SearchBox ref={searchRef} value={text} onChange={setText} placeholder="Buscar cliente, DNI o teléfono" label="Buscar clientes" autoFocus />
        <RefreshButton onRefresh={() => list.refetch()} fetching={list.isFetching && !list.isPending} />
        <ExportButton tipo="clientes" title="Descargar todos los clientes con su saldo pendiente como CSV" />
        <Button onClick={() => setCreating(true)}>
          <UserPlus size={16} aria-hidden="true" />
          Nuevo cliente
        </Button>
      </div>
      <FilterChips label="Orden del nombre" chips={VIEW_CHIPS} value={view} onChange={setView} />
      {total !== null && rows.length > 0 && <p className="muted list-total">{countText(total, 'cliente', 'clientes')}</p>}
      <ListState
        loading={list.isPending}
        loadingText="Cargando clientes…"
        failed={failedRead(list)}
        empty={rows.length === 0}
        emptyText={q ? nadieCoincide(q) : 'Sin clientes. Crea uno o registra una venta desde Ventas.'}
        skeleton="historial"
        label="Clientes"
      >
        {rows.map((c) => (
          <ClienteRow key={c.id} cliente={c} view={view} onOpen={() => setRecord(c)} />
        ))}
        {hasMore && (
          <ShowMore remaining={(total ?? rows.length + 1) - rows.length} onMore={more} />
        )}
      </ListState>

      {creating && (
        <NewClienteDialog
          onClose={() => setCreating(false)}
          onCreated={(c) => {
            setCreating(false);
            showNotice(`Cliente creado · ${fullName(c)}`, NOTICE_MS);
          }}
        />
      )}
      {record && (
        <ClienteRecordDialog
          cliente={record}
          // While a sale of his is open on top, Escape and the backdrop belong to it.
          onClose={() => {
            if (!sale) setRecord(null);
          }}
          onUpdated={(c) => {
            setRecord(c);
            showNotice('Cliente actualizado', NOTICE_MS);
          }}
          onNewSale={() => {
            setSaleFor(record);
            setRecord(null);
          }}
          onOpenSale={(gafa) => setSale({ cliente: record, gafa })}
          onUndoSale={undoSale}
        />
      )}
      {sale && (
        <SaleDetailDialog
          cliente={sale.cliente}
          gafa={sale.gafa}
          onClose={() => setSale(null)}
          onUpdated={(gafa) => {
            setSale((prev) => (prev ? { ...prev, gafa } : prev));
          }}
          onUndo={async (id) => {
            await undoSale(id);
            setSale(null);
          }}
        />
      )}
      {saleFor && (
        <NewSaleDialog
          cliente={saleFor}
          onClose={() => setSaleFor(null)}
          onSaved={(gafa) => {
            setSaleFor(null);
            showNotice(ventaRegistrada(gafa.cliente ?? saleFor), NOTICE_MS);
          }}
        />
      )}
      <DeepLink param="cliente" read={getCliente} open={(c: Cliente) => setRecord(c)} />
      <Notice text={notice} />
    </section>
  );
}

function ClienteRow({ cliente, view, onOpen }: { cliente: Cliente; view: ListView; onOpen: () => void }) {
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      onOpen();
    }
  };
  return (
    <div className="cliente-row" role="button" tabIndex={0} onClick={onOpen} onKeyDown={onKey}>
      <div className="cliente-row-main">
        <span className="cliente-row-name">{view === 'nombre' ? fullName(cliente) : fullNameApellidoFirst(cliente)}</span>
        {cliente.telefono && (
          <span className="cliente-row-phone muted">
            <Phone size={13} aria-hidden="true" />
            {formatPhone(cliente.telefono)}
          </span>
        )}
      </div>
      <Timestamp iso={cliente.created_at} stacked />
    </div>
  );
}
