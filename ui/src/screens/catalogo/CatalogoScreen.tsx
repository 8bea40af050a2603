// The catalog page (/catalogo) in four tabs: items, categories, brands, suppliers.
// Only the shown tab exists, so leaving a tab drops its search and open dialogs.
// The tab may be named in the address (`?tab=`), as the activity feed's links do.
import { useState } from 'react';
import { useSearchParams } from 'react-router';
import { Notice, useNotice } from '../../common/Notice';
import { ImportCatalogButton } from '../../common/catalogImport/ImportCatalogButton';
import { ItemsTab } from './ItemsTab';
import { CategoriasTab, MarcasTab, ProveedoresTab } from './simpleTabs';
import '../../common/sale/saleDialogs.css';
import './catalogo.css';

type Tab = 'articulos' | 'categorias' | 'marcas' | 'proveedores';
const TABS: { id: Tab; label: string }[] = [
  { id: 'articulos', label: 'Artículos' },
  { id: 'categorias', label: 'Categorías' },
  { id: 'marcas', label: 'Marcas' },
  { id: 'proveedores', label: 'Proveedores' },
];
export const NOTICE_MS = 3000;

// `?tab=marcas` (a link from the activity feed) opens on that tab; anything else on items.
function tabFrom(value: string | null): Tab {
  return TABS.find((t) => t.id === value)?.id ?? 'articulos';
}

export function CatalogoScreen() {
  const [params] = useSearchParams();
  const [tab, setTab] = useState<Tab>(() => tabFrom(params.get('tab')));
  const [notice, showNotice] = useNotice();
  const notify = (text: string) => showNotice(text, NOTICE_MS);
  return (
    <section className="screen catalogo" aria-labelledby="screen-title">
      <div className="screen-head">
        <h1 id="screen-title">Catálogo</h1>
        <div className="screen-head-action">
          <ImportCatalogButton label="Importar CSV…" />
        </div>
      </div>
      <div className="step-tabs catalog-tabs" role="tablist" aria-label="Catálogo">
        {TABS.map((t) => (
          <button key={t.id} type="button" role="tab" aria-selected={tab === t.id} className={tab === t.id ? 'step-tab is-selected' : 'step-tab'} onClick={() => setTab(t.id)}>
            {t.label}
          </button>
        ))}
      </div>
      <div role="tabpanel" className="catalog-panel">
        {tab === 'articulos' && <ItemsTab notify={notify} />}
        {tab === 'categorias' && <CategoriasTab notify={notify} />}
        {tab === 'marcas' && <MarcasTab notify={notify} />}
        {tab === 'proveedores' && <ProveedoresTab notify={notify} />}
      </div>
      <Notice text={notice} />
    </section>
  );
}
