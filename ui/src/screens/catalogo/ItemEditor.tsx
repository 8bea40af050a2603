// The item editor ("Nuevo artículo" / "Editar artículo"): "Datos" (category, code,
// name, prices) and "Atributos" (the fields of the category's plantilla). A new brand
// typed here is reused when a listed brand has that name in any case, and otherwise
// created in the same guarded run as the item, so one PIN covers both.
import { useState } from 'react';
import type { Attrs, Category, Item, Marca } from '../../domain/records';
import { itemAttrSummary } from '../../domain/itemDisplay';
import { FRAME_LINES, FRAME_MATERIALS, isMontura } from '../../domain/vocabulary';
import { ATTR_LABELS, attrTemplate, shapeAttrs } from '../../domain/vocabularyHelpers';
import { createItem, createMarca, listMarcas, updateItem, type ItemInput } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { Dialog } from '../../common/Dialog';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { useBusyAction } from '../../common/useBusyAction';
import { NumberInput } from '../../common/NumberInput';
import { NOMBRE_OBLIGATORIO, attrsForCategory, existingBrand, itemName } from './catalogRules';
import '../../common/sale/saleDialogs.css';

type Tab = 'datos' | 'atributos';

export interface ItemEditorProps {
  item: Item | null;
  categories: Category[];
  marcas: Marca[];
  canSeePurchasePrice: boolean;
  onClose: () => void;
  onSaved: (item: Item) => void;
}

export function ItemEditor({ item, categories, marcas, canSeePurchasePrice, onClose, onSaved }: ItemEditorProps) {
  const first = categories[0];
  const [tab, setTab] = useState<Tab>('datos');
  const [categoryId, setCategoryId] = useState(item?.category_id ?? first?.id ?? '');
  const [codigo, setCodigo] = useState(item?.codigo ?? '');
  const [nombre, setNombre] = useState(item?.nombre ?? '');
  const [precio, setPrecio] = useState(item?.precio ?? 0);
  // The purchase price as typed: empty when unknown (null or not sent to this caller).
  // It is sent only when the person changed it, so an unknown price never becomes 0
  // and a price this screen could not read is never overwritten.
  const [precioCompra, setPrecioCompra] = useState(item?.precio_compra != null ? String(item.precio_compra) : '');
  const [precioCompraTouched, setPrecioCompraTouched] = useState(false);
  // Once shown, the field stays while the dialog is open: the owner window may close
  // meanwhile, and what was typed is then saved under a new owner PIN, never dropped.
  const [purchaseShown] = useState(canSeePurchasePrice);
  const showPurchasePrice = purchaseShown || canSeePurchasePrice;
  const precioCompraValue = precioCompra.trim() === '' ? null : Number(precioCompra);
  const precioCompraBad = precioCompraTouched && precioCompraValue !== null && !(Number.isFinite(precioCompraValue) && precioCompraValue >= 0);
  const [attrs, setAttrs] = useState<Attrs>(() =>
    item ? shapeAttrs(categories.find((c) => c.id === item.category_id)?.plantilla ?? item.plantilla, item.attrs) : attrTemplate(first?.plantilla ?? 'generico'),
  );
  const [newBrand, setNewBrand] = useState('');
  const { busy, error, run, isRunning } = useBusyAction();

  const category = categories.find((c) => c.id === categoryId);
  const plantilla = category?.plantilla ?? (item && item.category_id === categoryId ? item.plantilla : undefined);
  const montura = isMontura(plantilla);

  // Categories that arrive after the dialog opened give a new item its first one.
  if (categoryId === '' && first) {
    setCategoryId(first.id);
    setAttrs(attrTemplate(first.plantilla));
  }

  const changeCategory = (id: string) => {
    setCategoryId(id);
    setNewBrand('');
    setAttrs(attrsForCategory(item, id, categories.find((c) => c.id === id)?.plantilla));
  };

  const nameReady = itemName(plantilla, nombre, attrs) !== '';
  const brandAsSaved = newBrand.trim() !== '' ? existingBrand(marcas, newBrand) ?? newBrand.trim() : attrs.marca;
  const modelo = String(attrs.modelo ?? '').trim();
  const catalogHint = montura && modelo ? catalogLine(modelo, { ...attrs, marca: brandAsSaved }) : '';

  // A new brand first when one is typed, then the item: one guarded run.
  const saveItem = useChange((action: string, work: (action: string) => Promise<Item>) => work(action), 'dataLists');
  // A typed purchase price is the owner's to write, under the owner window (which may
  // have closed since the dialog opened): one owner PIN, not a second prompt.
  const saveItemAsOwner = useChange((action: string, work: (action: string) => Promise<Item>) => work(action), 'dataLists', {
    guard: 'owner',
  });

  const save = async () => {
    if (!nameReady || !category || precioCompraBad) return;
    await run(async () => {
      const write = showPurchasePrice && precioCompraTouched ? saveItemAsOwner : saveItem;
      const saved = await write(async (action) => {
        const shaped = shapeAttrs(category.plantilla, attrs);
        // Text as a person typed it may carry blanks around it; stored it would split
        // searches and brand names.
        for (const [k, v] of Object.entries(shaped)) if (typeof v === 'string') shaped[k] = v.trim();
        const typed = newBrand.trim();
        if ('marca' in shaped && typed !== '') {
          // The brands as they are now: the list on screen may predate a brand added
          // elsewhere, and creating it again would be refused.
          const current = await listMarcas().catch(() => marcas);
          shaped.marca = existingBrand(current, typed) ?? (await createMarca.as(action)(typed)).nombre;
        }
        const name = itemName(category.plantilla, nombre, shaped);
        if (name === '') throw new Error(NOMBRE_OBLIGATORIO);
        const code = codigo.trim();
        const payload: ItemInput = {
          category_id: category.id,
          codigo: code === '' ? null : code,
          nombre: name,
          precio,
          ...(showPurchasePrice && precioCompraTouched ? { precio_compra: precioCompraValue } : {}),
          stock_minimo: item?.stock_minimo ?? 0,
          attrs: shaped,
          activo: 1,
        };
        return item ? updateItem.as(action)(item.id, payload) : createItem.as(action)(payload);
      });
      onSaved(saved);
    });
  };

  const setAttr = (key: string, value: unknown) => setAttrs((prev) => ({ ...prev, [key]: value }));

  return (
    <Dialog title={item ? 'Editar artículo' : 'Nuevo artículo'} wide onClose={() => !isRunning() && onClose()} className="item-editor">
      <div className="step-tabs" role="tablist" aria-label="Ficha del artículo">
        {(['datos', 'atributos'] as const).map((t) => (
          <button key={t} type="button" role="tab" aria-selected={tab === t} className={tab === t ? 'step-tab is-selected' : 'step-tab'} onClick={() => setTab(t)}>
            {t === 'datos' ? 'Datos' : 'Atributos'}
          </button>
        ))}
      </div>
      {item?.attrs_ilegibles === 1 && (
        <p className="attrs-damaged" role="note">
          Los atributos guardados de este artículo están dañados y no se pueden leer. Complétalos en Atributos: al guardar se reemplazan.
        </p>
      )}
      <div role="tabpanel" className="step-panel editor-panel">
        {tab === 'datos' ? (
          <>
            <div className="field">
              <label htmlFor="item-categoria">Categoría</label>
              <select id="item-categoria" value={categoryId} onChange={(e) => changeCategory(e.target.value)}>
                {categoryId === '' && <option value="">—</option>}
                {categories.map((c) => (
                  <option key={c.id} value={c.id}>{c.nombre}</option>
                ))}
              </select>
            </div>
            <div className="field-row">
              <div className="field">
                <label htmlFor="item-codigo">Código</label>
                <input id="item-codigo" value={codigo} onChange={(e) => setCodigo(e.target.value)} autoComplete="off" />
              </div>
              {!montura && (
                <div className="field field-wide">
                  <label htmlFor="item-nombre">Nombre</label>
                  <input id="item-nombre" value={nombre} onChange={(e) => setNombre(e.target.value)} autoComplete="off" />
                </div>
              )}
            </div>
            <div className="field-row">
              <div className="field">
                <label htmlFor="item-precio">Precio (S/)</label>
                <NumberInput id="item-precio" step={0.01} min={0} value={precio} onChange={setPrecio} />
              </div>
              {showPurchasePrice ? (
                <div className="field">
                  <label htmlFor="item-precio-compra">Precio de compra (S/)</label>
                  <input
                    id="item-precio-compra"
                    type="number"
                    inputMode="decimal"
                    step={0.01}
                    min={0}
                    value={precioCompra}
                    placeholder="Sin dato"
                    aria-invalid={precioCompraBad || undefined}
                    onChange={(e) => {
                      setPrecioCompra(e.target.value);
                      setPrecioCompraTouched(true);
                    }}
                  />
                </div>
              ) : (
                <div className="field" aria-hidden="true" />
              )}
            </div>
            {montura && <p className="muted field-hint">Una montura se nombra por su modelo: escríbelo en Atributos.</p>}
          </>
        ) : !category ? (
          <p className="muted">Elige una categoría en Datos.</p>
        ) : (
          <>
            <div className="attr-grid">
              {Object.keys(shapeAttrs(category.plantilla, attrs)).map((key) => (
                <AttrField
                  key={key}
                  name={key}
                  montura={montura}
                  template={attrTemplate(category.plantilla)[key]}
                  value={attrs[key]}
                  marcas={marcas}
                  newBrand={newBrand}
                  onNewBrand={setNewBrand}
                  onChange={(v) => setAttr(key, v)}
                />
              ))}
            </div>
            {catalogHint && <p className="muted field-hint">{catalogHint}</p>}
          </>
        )}
      </div>
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
        <Button loading={busy} disabled={!nameReady || !category || precioCompraBad} onClick={save}>
          {item ? 'Guardar cambios' : 'Crear artículo'}
        </Button>
      </div>
    </Dialog>
  );
}

function catalogLine(modelo: string, attrs: Attrs): string {
  const detail = itemAttrSummary('montura', attrs, modelo);
  return `En el catálogo: ${modelo}${detail ? ` — ${detail}` : ''}`;
}

const text = (v: unknown) => (v == null ? '' : String(v));

function Choice({ id, value, options, empty, onChange }: { id: string; value: string; options: readonly string[]; empty: string; onChange: (v: string) => void }) {
  // A stored value outside the list stays choosable, so opening an item never drops it.
  const all = value !== '' && !options.includes(value) ? [...options, value] : options;
  return (
    <select id={id} value={value} onChange={(e) => onChange(e.target.value)}>
      <option value="">{empty}</option>
      {all.map((o) => (
        <option key={o} value={o}>{o}</option>
      ))}
    </select>
  );
}

function AttrField({ name, montura, template, value, marcas, newBrand, onNewBrand, onChange }: {
  name: string;
  montura: boolean;
  template: unknown;
  value: unknown;
  marcas: Marca[];
  newBrand: string;
  onNewBrand: (v: string) => void;
  onChange: (v: unknown) => void;
}) {
  const id = `attr-${name}`;
  const label = ATTR_LABELS[name] ?? name;
  if (name === 'marca') {
    return (
      <>
        <div className="field">
          <label htmlFor={id}>Marca</label>
          <Choice
            id={id}
            value={newBrand.trim() !== '' ? '' : text(value)}
            options={marcas.map((m) => m.nombre)}
            empty="— Seleccionar —"
            onChange={(v) => {
              onChange(v);
              onNewBrand('');
            }}
          />
        </div>
        <div className="field">
          <label htmlFor="attr-marca-nueva">O marca nueva</label>
          <input id="attr-marca-nueva" value={newBrand} placeholder="Nombre de la marca" onChange={(e) => onNewBrand(e.target.value)} autoComplete="off" />
        </div>
      </>
    );
  }
  if (montura && (name === 'linea' || name === 'material')) {
    return (
      <div className="field">
        <label htmlFor={id}>{label}</label>
        <Choice id={id} value={text(value)} options={name === 'linea' ? FRAME_LINES : FRAME_MATERIALS} empty="—" onChange={onChange} />
      </div>
    );
  }
  if (typeof template === 'number') {
    const n = typeof value === 'number' ? value : Number(value);
    return (
      <div className="field">
        <label htmlFor={id}>{label}</label>
        <NumberInput id={id} step={0.25} value={Number.isFinite(n) ? n : 0} onChange={onChange} />
      </div>
    );
  }
  return (
    <div className="field">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type={name === 'vencimiento' ? 'date' : 'text'}
        value={text(value)}
        placeholder={montura && name === 'modelo' ? '2140, Wayfarer…' : undefined}
        required={montura && name === 'modelo'}
        autoComplete="off"
        onChange={(e) => onChange(e.target.value)}
      />
    </div>
  );
}
