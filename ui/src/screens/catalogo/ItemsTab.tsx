// "Artículos": the catalog's items with their prices, searched and filtered by
// category; Up/Down/Enter from the search bar or the list; the item editor (also from
// "Nuevo", its shortcut and the `item` deep link) and the deletion.
import { useRef, useState, type KeyboardEvent } from 'react';
import { Plus } from 'lucide-react';
import type { Item } from '../../domain/records';
import { itemDisplayName } from '../../domain/itemDisplay';
import { deleteItem, getItem } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { useCategories, useMarcas, usePagedItems } from '../../shell/queries';
import { useShortcut, useShortcuts } from '../../shell/ShortcutProvider';
import { useSucursal } from '../../shell/SucursalProvider';
import { useActor } from '../../start/ActorGate';
import { Button } from '../../common/Button';
import { DeleteButton, EditButton, RefreshButton } from '../../common/IconButtons';
import { ItemRow } from '../../common/ItemRow';
import { ListHead } from '../../common/ListHead';
import { ListState, failedRead } from '../../common/ListState';
import { SearchBox } from '../../common/SearchBox';
import { ConfirmDeleteDialog } from '../../common/ConfirmDeleteDialog';
import { ningunArticuloCoincide } from '../../common/noMatch';
import { LIST_PAGE, ShowMore } from '../../common/ShowMore';
import { useDebounced } from '../../common/useDebounced';
import { DeepLink } from '../../common/sale/DeepLink';
import { ItemEditor } from './ItemEditor';
import { footerCount } from './catalogRules';


type Editing = { item: Item | null; serial: number };

export function ItemsTab({ notify }: { notify: (text: string) => void }) {
  const { allowPrecioCompra } = useSucursal();
  const { current, elevated } = useActor();
  const { format } = useShortcuts();
  const searchRef = useRef<HTMLInputElement>(null);
  const serial = useRef(0);
  const removeItem = useChange(deleteItem, 'dataLists');
  const [text, setText] = useState('');
  const [categoryId, setCategoryId] = useState('all');
  const [editing, setEditing] = useState<Editing | null>(null);
  const [highlight, setHighlight] = useState<number | null>(null);
  const [deleting, setDeleting] = useState<Item | null>(null);
  const categories = useCategories();
  const marcas = useMarcas();
  const q = useDebounced(text.trim());
  const canSeePurchasePrice = (current?.role ?? 'dueno') === 'dueno' && elevated && allowPrecioCompra;
  // A page of LIST_PAGE rows, then more as the person scrolls; the search runs over all.
  const { list, rows, total, hasMore, more } = usePagedItems({ ...(q ? { q } : {}), categoryId }, LIST_PAGE, {
    withPurchasePrice: canSeePurchasePrice,
  });

  // A different item, or a new one, always starts a fresh form.
  const edit = (item: Item | null) => {
    serial.current += 1;
    setEditing({ item, serial: serial.current });
    const at = item ? rows.findIndex((r) => r.id === item.id) : -1;
    setHighlight(at >= 0 ? at : null);
  };

  useShortcut('search.focus', () => searchRef.current?.focus());
  useShortcut('catalog.new', () => edit(null));

  const onKey = (e: KeyboardEvent) => {
    if (editing || deleting) return;
    if (e.key === 'ArrowDown') {
      e.preventDefault();
      setHighlight((h) => (h === null ? (rows.length ? 0 : null) : Math.min(h + 1, rows.length - 1)));
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      setHighlight((h) => (h === null ? null : Math.max(h - 1, 0)));
    } else if (e.key === 'Enter' && highlight !== null && rows[highlight]) {
      const t = e.target as HTMLElement;
      // A focused row or button answers Enter itself.
      if (t.tagName === 'BUTTON' || t.getAttribute('role') === 'button') return;
      e.preventDefault();
      edit(rows[highlight]);
    }
  };

  const nameOf = (i: Item) => itemDisplayName(i.plantilla, i.nombre, i.attrs);

  return (
    <div className="catalog-tab" onKeyDown={onKey}>
      <div className="search-bar">
        <SearchBox ref={searchRef} value={text} onChange={(v) => { setText(v); setHighlight(null); }} placeholder="Buscar" label="Buscar" />
        <select className="catalog-select" aria-label="Categoría" value={categoryId} onChange={(e) => { setCategoryId(e.target.value); setHighlight(null); }}>
          <option value="all">Todas las categorías</option>
          {(categories.data ?? []).map((c) => (
            <option key={c.id} value={c.id}>{c.nombre}</option>
          ))}
        </select>
        <RefreshButton onRefresh={() => list.refetch()} fetching={list.isFetching && !list.isPending} />
        <Button onClick={() => edit(null)} title={format('catalog.new')}>
          <Plus size={16} aria-hidden="true" />
          Nuevo
        </Button>
      </div>
      <div className="catalog-list">
        <ListHead label="Artículo" columns={<span className="list-head-col">Precio</span>} />
        <ListState
          loading={list.isPending}
          loadingText="Cargando artículos…"
          failed={failedRead(list)}
          empty={rows.length === 0}
          emptyText={q ? `${ningunArticuloCoincide(q)} Prueba otra categoría o búsqueda.` : 'Sin resultados. Prueba otra categoría o búsqueda.'}
          skeleton="catalog"
          label="Artículos"
        >
          {rows.map((item, i) => (
            <ItemRow
              key={item.id}
              item={item}
              showPrice
              selected={editing?.item?.id === item.id || highlight === i}
              onSelect={() => edit(item)}
              actions={
                <>
                  <EditButton label={`Editar ${nameOf(item)}`} onClick={() => edit(item)} />
                  <DeleteButton label={`Eliminar ${nameOf(item)}`} onClick={() => setDeleting(item)} />
                </>
              }
            />
          ))}
          {hasMore && <ShowMore remaining={(total ?? rows.length + 1) - rows.length} onMore={more} />}
        </ListState>
        <p className="list-footer muted" aria-live="polite">{list.isFetching ? 'Buscando…' : footerCount(total ?? rows.length)}</p>
      </div>

      {editing && (
        <ItemEditor
          key={editing.serial}
          item={editing.item}
          categories={categories.data ?? []}
          marcas={marcas.data ?? []}
          canSeePurchasePrice={canSeePurchasePrice}
          onClose={() => setEditing(null)}
          onSaved={(saved) => {
            const name = nameOf(saved);
            notify(`${editing.item ? 'Artículo actualizado: ' : 'Artículo creado: '}${name}`);
            setEditing(null);
          }}
        />
      )}
      {deleting && (
        <ConfirmDeleteDialog
          title="Eliminar artículo"
          name={nameOf(deleting)}
          consequence="? Se oculta del catálogo. El historial de movimientos se conserva."
          remove={() => removeItem(deleting.id)}
          onClose={() => setDeleting(null)}
          onDeleted={() => {
            notify(`Artículo eliminado: ${nameOf(deleting)}`);
            if (editing?.item?.id === deleting.id) setEditing(null);
            setDeleting(null);
          }}
        />
      )}
      <DeepLink param="item" read={(id: string) => getItem(id)} open={(item: Item) => edit(item)} />
    </div>
  );
}
