// The catalog page (/catalogo) in four tabs: items, categories, brands, suppliers.
// Only the shown tab exists, so leaving a tab drops its search and open dialogs.
import { useState } from 'react';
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

export function CatalogoScreen() {
  const [tab, setTab] = useState<Tab>('articulos');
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
