// The inventory page (/inventario): what the active branch has, with its stock
// badges; a row opens the count correction; "Ingreso" (also /ingreso and its
// shortcut, through ?ingreso=1) opens the stock entry; "Conteo general" leads to the
// whole-branch count.
import { useRef, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { ClipboardList, PackagePlus } from 'lucide-react';
import type { Item } from '../../domain/records';
import { usePagedItems } from '../../shell/queries';
import { LIST_PAGE, ShowMore, countText } from '../../common/ShowMore';
import { useShortcut, useShortcuts } from '../../shell/ShortcutProvider';
import { Button } from '../../common/Button';
import { RefreshButton } from '../../common/IconButtons';
import { ExportButton } from '../../common/ExportButton';
import { ItemRow } from '../../common/ItemRow';
import { ListState, failedRead } from '../../common/ListState';
import { Notice, useNotice } from '../../common/Notice';
import { SearchBox } from '../../common/SearchBox';
import { ningunArticuloCoincide } from '../../common/noMatch';
import { useDebounced } from '../../common/useDebounced';
import { CountCorrectionDialog } from './CountCorrectionDialog';
import { StockEntryDialog } from './StockEntryDialog';
import './inventario.css';

export const NOTICE_MS = 3000;

export function InventarioScreen() {
  const navigate = useNavigate();
  const { format } = useShortcuts();
  const [params, setParams] = useSearchParams();
  const entryOpen = params.get('ingreso') === '1';
  const searchRef = useRef<HTMLInputElement>(null);
  const [text, setText] = useState('');
  const [chosen, setChosen] = useState<Item | null>(null);
  const [notice, showNotice] = useNotice();

  useShortcut('search.focus', () => searchRef.current?.focus());

  const q = useDebounced(text.trim());
  // A page of LIST_LIMIT rows, then more as the person scrolls; the search runs over all.
  const { list, rows, total, hasMore, more } = usePagedItems({ ...(q ? { q } : {}), stocked: true }, LIST_PAGE);
  const shownChosen = entryOpen ? null : chosen;

  const openEntry = () => {
    setChosen(null);
    setParams({ ingreso: '1' }, { replace: true });
  };
  const closeEntry = () => setParams({}, { replace: true });

  return (
    <section className="screen inventario" aria-labelledby="screen-title">
      <div className="screen-head">
        <h1 id="screen-title">Inventario</h1>
        <Button variant="ghost" className="screen-head-action" onClick={() => navigate('/inventario/conteo')}>
          <ClipboardList size={16} aria-hidden="true" />
          Conteo general
        </Button>
      </div>
      <div className="search-bar">
        <SearchBox ref={searchRef} value={text} onChange={setText} placeholder="Buscar artículo" label="Buscar artículo" autoFocus={!entryOpen} />
        <RefreshButton onRefresh={() => list.refetch()} fetching={list.isFetching && !list.isPending} />
        <ExportButton tipo="stock" title="Descargar el stock de cada sucursal como CSV" />
        <Button onClick={openEntry} title={format('nav.ingreso')}>
          <PackagePlus size={16} aria-hidden="true" />
          Ingreso
        </Button>
      </div>
      {total !== null && rows.length > 0 && (
        <p className="muted list-total">{countText(total, 'artículo', 'artículos')}</p>
      )}
      <ListState
        loading={list.isPending}
        loadingText="Cargando inventario…"
        failed={failedRead(list)}
        empty={rows.length === 0}
        emptyText={q ? ningunArticuloCoincide(q) : 'Sin existencias en esta sucursal. Recibe artículos con Ingreso.'}
        skeleton="stock"
        label="Inventario"
      >
        {rows.map((item) => (
          <ItemRow
            key={item.id}
            item={item}
            showStock
            selected={shownChosen?.id === item.id}
            onSelect={() => {
              if (!entryOpen) setChosen(item);
            }}
          />
        ))}
        {hasMore && <ShowMore remaining={(total ?? rows.length + 1) - rows.length} onMore={more} />}
      </ListState>

      {shownChosen && (
        <CountCorrectionDialog
          item={shownChosen}
          onClose={() => setChosen(null)}
          onSaved={(text) => {
            setChosen(null);
            showNotice(text, NOTICE_MS);
          }}
        />
      )}
      {entryOpen && (
        <StockEntryDialog
          onClose={closeEntry}
          onSaved={(text) => {
            showNotice(text, NOTICE_MS);
            closeEntry();
          }}
        />
      )}
      <Notice text={notice} />
    </section>
  );
}
