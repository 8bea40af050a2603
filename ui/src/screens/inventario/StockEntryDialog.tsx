// "Ingreso": goods received from a supplier, in two steps. First the item (picked from
// the catalog, any stock), then the quantity, the supplier (existing or new) and a
// note. A new supplier and the movement are saved in one guarded run, so with PINs
// required one PIN covers both calls.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Link } from 'react-router';
import type { Item, Proveedor } from '../../domain/records';
import { itemDisplayName } from '../../domain/itemDisplay';
import { formatPhone } from '../../domain/phone';
import { createProveedor, postMovement } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { useItems, useProveedores } from '../../shell/queries';
import { Dialog } from '../../common/Dialog';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { useBusyAction } from '../../common/useBusyAction';
import { ItemRow } from '../../common/ItemRow';
import { NumberInput } from '../../common/NumberInput';
import { PhoneInput } from '../../common/PhoneInput';
import { SearchBox } from '../../common/SearchBox';
import { SkeletonRows } from '../../common/Skeleton';
import { useDebounced } from '../../common/useDebounced';
import { proveedorMatches } from '../../common/proveedorMatch';
import {
  COMPLETA_NOMBRE_PROVEEDOR, ELIGE_PROVEEDOR, EMPTY_SUPPLIER, chosenSupplier, ingresoNotice, pickSupplier, switchSupplierMode, unpickSupplier,
  type SupplierMode, type SupplierPart,
} from './stockEntryRules';
import '../../common/sale/saleDialogs.css';

const PICK_LIMIT = 30;

export function StockEntryDialog({ onClose, onSaved }: { onClose: () => void; onSaved: (notice: string) => void }) {
  const [query, setQuery] = useState('');
  const [item, setItem] = useState<Item | null>(null);
  const [cantidad, setCantidad] = useState(1);
  const [supplier, setSupplier] = useState<SupplierPart>(EMPTY_SUPPLIER);
  const [nota, setNota] = useState('');
  const { busy, error, setError, run, isRunning } = useBusyAction();
  const proveedores = useProveedores();

  const choose = (next: Item | null) => {
    setItem(next);
    setCantidad(1);
    setSupplier(EMPTY_SUPPLIER);
    setNota('');
    setError(null);
  };

  // An ingreso, with a new supplier first when one is typed: one guarded run.
  const registerEntry = useChange((action: string, work: (action: string) => Promise<void>) => work(action), 'dataLists');

  const register = async () => {
    if (!item || !(cantidad > 0) || isRunning()) return;
    const s = supplier;
    if (s.mode === 'nuevo' && s.nombre.trim() === '') {
      setError(COMPLETA_NOMBRE_PROVEEDOR);
      return;
    }
    const existing = chosenSupplier(s, proveedores.data ?? []);
    if (existing === undefined) {
      setError(ELIGE_PROVEEDOR);
      return;
    }
    let created: Proveedor | null = null;
    await run(async () => {
      try {
        await registerEntry(async (action) => {
          let proveedorId: string | null = existing?.id ?? null;
          if (s.mode === 'nuevo') {
            const tel = s.telefono.trim();
            created = await createProveedor.as(action)(s.nombre.trim(), tel === '' ? null : tel, null);
            proveedorId = created.id;
          }
          const ref = nota.trim() === '' ? null : nota;
          await postMovement.as(action)({
            itemId: item.id,
            tipo: 'ingreso',
            cantidad,
            ...(proveedorId ? { proveedorId } : {}),
            ...(ref ? { referencia: ref } : {}),
          });
        });
      } catch (e) {
        // The supplier created before a failed movement stays; from now on it is the
        // picked one, so trying again does not register it twice.
        if (created) setSupplier((prev) => pickSupplier(prev, created as Proveedor));
        throw e;
      }
      onSaved(ingresoNotice(cantidad, itemDisplayName(item.plantilla, item.nombre, item.attrs)));
    });
  };

  return (
    // While a save runs (its PIN prompt may be open on top) the dialog stays, so an
    // Escape that cancels the prompt leaves "Cancelado" readable here.
    <Dialog title="Ingreso" wide onClose={() => !isRunning() && onClose()} className="stock-entry">
      {!item ? (
        <ItemPicker query={query} onQuery={setQuery} onChoose={choose} />
      ) : (
        <div className="entry-form">
          <div className="entry-item">
            <ItemRow item={item} showStock />
            <Button variant="ghost" small onClick={() => choose(null)}>Cambiar artículo</Button>
          </div>
          <div className="field entry-cantidad">
            <label htmlFor="ingreso-cantidad">Cantidad</label>
            <QuantityInput value={cantidad} onChange={setCantidad} onEnter={register} />
          </div>
          <SupplierFields
            value={supplier}
            onChange={(next) => {
              setSupplier(next);
              setError(null);
            }}
            onEnter={register}
          />
          <div className="field">
            <label htmlFor="ingreso-nota">Nota</label>
            <input id="ingreso-nota" value={nota} onChange={(e) => setNota(e.target.value)} placeholder="Factura, guía…" />
          </div>
          <ErrorLine message={error} />
          <div className="dialog-buttons">
            <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
            <Button loading={busy} onClick={register}>Registrar ingreso</Button>
          </div>
        </div>
      )}
    </Dialog>
  );
}

function QuantityInput({ value, onChange, onEnter }: { value: number; onChange: (n: number) => void; onEnter: () => void }) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  return (
    <NumberInput
      ref={ref}
      id="ingreso-cantidad"
      min={1}
      step={1}
      value={value}
      onChange={onChange}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          onEnter();
        }
      }}
    />
  );
}

function ItemPicker({ query, onQuery, onChoose }: { query: string; onQuery: (q: string) => void; onChoose: (i: Item) => void }) {
  const q = useDebounced(query.trim());
  const list = useItems({ ...(q ? { q } : {}), limit: PICK_LIMIT });
  const rows = list.data ?? [];
  const settled = !list.isPending || list.isError;
  return (
    <div className="picker">
      <SearchBox value={query} onChange={onQuery} placeholder="Buscar artículo" label="Buscar artículo" autoFocus />
      {!settled ? (
        <div className="pick-list" aria-busy="true">
          <span className="sr-only" role="status">Cargando artículos…</span>
          <SkeletonRows variant="stock" rows={6} />
        </div>
      ) : rows.length === 0 ? (
        <p className="muted pick-none">
          Sin resultados. <Link to="/catalogo">Crea el artículo en Catálogo</Link>
        </p>
      ) : (
        <div className="pick-list entry-pick-list">
          {rows.map((i) => (
            <ItemRow key={i.id} item={i} showStock onSelect={() => onChoose(i)} />
          ))}
        </div>
      )}
    </div>
  );
}

const MODES: { value: SupplierMode; label: string }[] = [
  { value: 'existente', label: 'Proveedor existente' },
  { value: 'nuevo', label: 'Proveedor nuevo' },
];

function SupplierFields({ value: s, onChange, onEnter }: { value: SupplierPart; onChange: (s: SupplierPart) => void; onEnter: () => void }) {
  const enter = (e: KeyboardEvent) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      onEnter();
    }
  };
  return (
    <div className="supplier-part">
      <div className="mode-radios" role="radiogroup" aria-label="Tipo de proveedor">
        {MODES.map((m) => (
          <label key={m.value} className={s.mode === m.value ? 'mode-radio is-checked' : 'mode-radio'}>
            <input type="radio" name="tipo-proveedor" checked={s.mode === m.value} onChange={() => onChange(switchSupplierMode(s, m.value))} />
            {m.label}
          </label>
        ))}
      </div>
      {s.mode === 'existente' && s.picked && (
        <div className="chosen-card">
          <div className="chosen-main">
            <span className="kicker">Proveedor existente</span>
            <strong>{s.picked.nombre}</strong>
            {s.picked.telefono && <span className="muted pick-meta">{formatPhone(s.picked.telefono)}</span>}
          </div>
          <Button variant="ghost" small onClick={() => onChange(unpickSupplier(s))}>Cambiar</Button>
        </div>
      )}
      {s.mode === 'existente' && !s.picked && (
        <SupplierPicker
          query={s.query}
          onQuery={(query) => onChange({ ...s, query })}
          onPick={(p) => onChange(pickSupplier(s, p))}
          onNew={() => onChange(switchSupplierMode(s, 'nuevo'))}
        />
      )}
      {s.mode === 'nuevo' && (
        <div className="field-row">
          <div className="field">
            <label htmlFor="proveedor-nombre">Nombre</label>
            <input
              id="proveedor-nombre"
              autoFocus
              value={s.nombre}
              placeholder="Laboratorio, mayorista…"
              onChange={(e) => onChange({ ...s, nombre: e.target.value })}
              onKeyDown={enter}
            />
          </div>
          <div className="field">
            <label htmlFor="proveedor-telefono">Teléfono</label>
            <PhoneInput id="proveedor-telefono" value={s.telefono} onChange={(telefono) => onChange({ ...s, telefono })} />
          </div>
        </div>
      )}
    </div>
  );
}

function SupplierPicker({ query, onQuery, onPick, onNew }: { query: string; onQuery: (q: string) => void; onPick: (p: Proveedor) => void; onNew: () => void }) {
  const list = useProveedores();
  const matches = (list.data ?? []).filter((p) => proveedorMatches(p, query));
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' && matches.length === 1) {
      e.preventDefault();
      onPick(matches[0]);
    }
  };
  let body;
  if (list.isPending && !list.isError) {
    body = (
      <div className="pick-list" aria-busy="true">
        <span className="sr-only" role="status">Cargando proveedores…</span>
        <SkeletonRows variant="pick" rows={4} />
      </div>
    );
  } else if (list.isError) {
    body = <p className="muted pick-none">No se pudieron cargar los proveedores.</p>;
  } else if (matches.length === 0) {
    body = (
      <p className="muted pick-none">
        {query.trim() !== '' ? 'Ninguno coincide.' : 'No hay proveedores.'}{' '}
        <button type="button" className="text-btn" onClick={onNew}>Registrar proveedor nuevo</button>
      </p>
    );
  } else {
    body = (
      <div className="pick-list supplier-pick-list">
        {matches.map((p) => (
          <button key={p.id} type="button" className="pick-btn" onClick={() => onPick(p)}>
            <strong>{p.nombre}</strong>
            {p.telefono && <span className="muted pick-meta">{formatPhone(p.telefono)}</span>}
          </button>
        ))}
      </div>
    );
  }
  return (
    <div className="picker" onKeyDown={onKey}>
      <SearchBox value={query} onChange={onQuery} placeholder="Nombre o teléfono" label="Buscar proveedor existente" />
      {body}
    </div>
  );
}
