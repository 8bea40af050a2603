// The whole-branch count (/inventario/conteo), done once a month: every item the
// branch has moved, with what the ledger says; the person types what is on the shelf,
// sees the differences, and applies the count once. Items left blank are not touched.
// The typed figures survive leaving the page (per branch, for the browser session),
// so an interrupted count is not lost.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { Link } from 'react-router';
import { ArrowLeft } from 'lucide-react';
import { searchKey } from '../../domain/fold';
import { ningunArticuloCoincide } from '../../common/noMatch';
import { ShowMore, countText, useShownRows } from '../../common/ShowMore';
import type { Item } from '../../domain/records';
import { itemAttrSummary, itemDisplayName } from '../../domain/itemDisplay';
import { postInventarioAjustes } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { useItemsForCount } from './queries';
import { useShortcut } from '../../shell/ShortcutProvider';
import { useSucursal } from '../../shell/SucursalProvider';
import { Button } from '../../common/Button';
import { Dialog } from '../../common/Dialog';
import { ErrorLine } from '../../common/ErrorLine';
import { useBusyAction } from '../../common/useBusyAction';
import { FilterChips } from '../../common/FilterChips';
import { RefreshButton } from '../../common/IconButtons';
import { ListHead } from '../../common/ListHead';
import { ListState, failedRead } from '../../common/ListState';
import { Notice, useNotice } from '../../common/Notice';
import { SearchBox } from '../../common/SearchBox';
import { StockBadge } from '../../common/StockBadge';
import { appliedNotice, countSummary, parseCounted, plural, signed } from './countRules';
import { NOTICE_MS } from './InventarioScreen';
import './inventario.css';

type Show = 'todos' | 'sin_contar' | 'diferencia';
const SHOW_CHIPS = [
  { value: 'todos' as const, label: 'Todos' },
  { value: 'sin_contar' as const, label: 'Sin contar' },
  { value: 'diferencia' as const, label: 'Con diferencia' },
];

function draftKey(sucursalId: string | null): string {
  return `zelmora_conteo:${sucursalId ?? ''}`;
}
function readDraft(sucursalId: string | null): Record<string, string> {
  try {
    const v = JSON.parse(sessionStorage.getItem(draftKey(sucursalId)) ?? '{}');
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, string>) : {};
  } catch {
    return {};
  }
}
function writeDraft(sucursalId: string | null, draft: Record<string, string>): void {
  try {
    if (Object.keys(draft).length === 0) sessionStorage.removeItem(draftKey(sucursalId));
    else sessionStorage.setItem(draftKey(sucursalId), JSON.stringify(draft));
  } catch {
    // A browser without session storage only loses the draft on leaving the page.
  }
}

interface Line {
  item: Item;
  name: string;
  detail: string;
  text: string;
  counted: number | null | undefined;
  diff: number | null;
}

export function CountScreen() {
  const { sucursalId, activeSucursal } = useSucursal();
  const searchRef = useRef<HTMLInputElement>(null);
  const [text, setText] = useState('');
  const [show, setShow] = useState<Show>('todos');
  const [draft, setDraft] = useState<Record<string, string>>(() => readDraft(sucursalId));
  const [confirming, setConfirming] = useState(false);
  const [notice, showNotice] = useNotice();
  const list = useItemsForCount();

  useShortcut('search.focus', () => searchRef.current?.focus());
  useEffect(() => writeDraft(sucursalId, draft), [sucursalId, draft]);

  const lines: Line[] = useMemo(
    () =>
      (list.data ?? []).map((item) => {
        const t = draft[item.id] ?? '';
        const counted = parseCounted(t);
        return {
          item,
          name: itemDisplayName(item.plantilla, item.nombre, item.attrs),
          detail: itemAttrSummary(item.plantilla, item.attrs, item.nombre),
          text: t,
          counted,
          diff: typeof counted === 'number' ? counted - (item.stock_actual ?? 0) : null,
        };
      }),
    [list.data, draft],
  );
  const countedLines = lines.filter((l) => typeof l.counted === 'number');
  const invalid = lines.filter((l) => l.counted === undefined);
  const differing = countedLines.filter((l) => l.diff !== 0);

  const needle = searchKey(text.trim());
  const shown = lines.filter((l) => {
    if (show === 'sin_contar' && l.counted !== null) return false;
    if (show === 'diferencia' && !(l.diff !== null && l.diff !== 0) && l.counted !== undefined) return false;
    if (!needle) return true;
    return [l.name, l.detail, l.item.codigo ?? ''].some((s) => searchKey(s).includes(needle));
  });

  // Every item of the branch is here (a count must reach the last shelf); they are drawn a
  // page at a time so a branch of thousands opens as fast as a small one.
  const [shownRows, showMore] = useShownRows(`${needle}|${show}`);

  const setCount = (id: string, value: string) =>
    setDraft((prev) => {
      const next = { ...prev };
      if (value === '') delete next[id];
      else next[id] = value;
      return next;
    });

  // Enter moves to the next figure, as a person counting down a shelf expects.
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    const inputs = [...document.querySelectorAll<HTMLInputElement>('.count-line input')];
    const at = inputs.indexOf(e.currentTarget) + 1;
    const next = inputs[at];
    if (!next && shownRows < shown.length) {
      // The last shown line: the next page is drawn and its first figure takes the focus.
      showMore();
      setTimeout(() => {
        const first = document.querySelectorAll<HTMLInputElement>('.count-line input')[at];
        first?.focus();
        first?.select();
      }, 0);
      return;
    }
    next?.focus();
    next?.select();
  };

  return (
    <section className="screen conteo" aria-labelledby="screen-title">
      <div className="screen-head">
        <Link to="/inventario" className="back-link" aria-label="Volver a Inventario" title="Volver a Inventario">
          <ArrowLeft size={18} aria-hidden="true" />
        </Link>
        <h1 id="screen-title">Conteo general</h1>
        {activeSucursal && <span className="muted screen-head-note">{activeSucursal.nombre}</span>}
      </div>
      <p className="muted conteo-lead">
        Anota lo que hay en cada estante. Al aplicar, cada artículo contado queda con lo que contaste; los que dejes en blanco no cambian.
      </p>
      <div className="search-bar">
        <SearchBox ref={searchRef} value={text} onChange={setText} placeholder="Buscar artículo" label="Buscar artículo" autoFocus />
        <RefreshButton onRefresh={() => list.refetch()} fetching={list.isFetching && !list.isPending} />
      </div>
      <FilterChips label="Mostrar" chips={SHOW_CHIPS} value={show} onChange={setShow} />
      {list.data && (
        <p className="muted list-total">
          {`${countText(lines.length, 'artículo', 'artículos')} en esta sucursal`}
          {needle || show !== 'todos' ? ` · ${countText(shown.length, 'coincide', 'coinciden')}` : ''}
        </p>
      )}
      <div className="conteo-list">
        <ListHead
          label="Artículo"
          columns={
            <>
              <span className="conteo-col">En sistema</span>
              <span className="conteo-col conteo-col-input">Contado</span>
              <span className="conteo-col">Diferencia</span>
            </>
          }
        />
        <ListState
          loading={list.isPending}
          loadingText="Cargando inventario…"
          failed={failedRead(list)}
          empty={shown.length === 0}
          emptyText={lines.length === 0 ? 'Sin existencias en esta sucursal. Recibe artículos con Ingreso.' : text.trim() ? ningunArticuloCoincide(text.trim()) : 'Sin resultados.'}
          skeleton="stock"
          label="Conteo"
        >
          {shown.slice(0, shownRows).map((l) => (
            <div key={l.item.id} className={['count-line', l.counted === undefined ? 'is-invalid' : ''].filter(Boolean).join(' ')}>
              <div className="item-row-main">
                <span className="item-row-name">{l.name}</span>
                {l.detail && <span className="item-row-detail">{l.detail}</span>}
              </div>
              <span className="conteo-col">
                <StockBadge quantity={l.item.stock_actual ?? 0} minimum={l.item.stock_minimo} />
              </span>
              <span className="conteo-col conteo-col-input">
                <input
                  type="text"
                  inputMode="numeric"
                  autoComplete="off"
                  aria-label={`Contado: ${l.name}`}
                  aria-invalid={l.counted === undefined || undefined}
                  value={l.text}
                  placeholder="—"
                  onChange={(e) => setCount(l.item.id, e.target.value)}
                  onKeyDown={onKey}
                />
              </span>
              <span className={['conteo-col', 'conteo-diff', l.diff ? (l.diff > 0 ? 'is-up' : 'is-down') : ''].filter(Boolean).join(' ')}>
                {l.counted === undefined ? '?' : l.diff === null ? '' : signed(l.diff)}
              </span>
            </div>
          ))}
          <ShowMore remaining={shown.length - shownRows} onMore={showMore} />
        </ListState>
      </div>
      <div className="conteo-footer">
        <span className="muted" role="status">
          {countSummary(countedLines.length, differing.length)}
          {invalid.length > 0 && ` · ${plural(invalid.length, 'cifra no válida', 'cifras no válidas')}`}
        </span>
        {Object.keys(draft).length > 0 && (
          <Button variant="ghost" onClick={() => setDraft({})}>Vaciar</Button>
        )}
        <Button disabled={countedLines.length === 0 || invalid.length > 0} onClick={() => setConfirming(true)}>
          Aplicar conteo
        </Button>
      </div>
      {invalid.length > 0 && <p className="error-line">Escribe cantidades enteras (0 o más) o deja el campo en blanco.</p>}

      {confirming && (
        <ApplyDialog
          counted={countedLines.map((l) => ({ itemId: l.item.id, counted: l.counted as number }))}
          differing={differing.length}
          onClose={() => setConfirming(false)}
          onApplied={(n) => {
            setConfirming(false);
            setDraft({});
            showNotice(appliedNotice(n), NOTICE_MS);
          }}
        />
      )}
      <Notice text={notice} />
    </section>
  );
}

function ApplyDialog({ counted, differing, onClose, onApplied }: {
  counted: { itemId: string; counted: number }[];
  differing: number;
  onClose: () => void;
  onApplied: (adjusted: number) => void;
}) {
  const { busy, error, run, isRunning } = useBusyAction();
  const adjust = useChange(postInventarioAjustes, 'dataLists');
  const apply = () => run(async () => onApplied(await adjust(counted)));
  return (
    <Dialog title="Aplicar conteo" onClose={() => !isRunning() && onClose()}>
      <p className="confirm-text">
        {`Contaste ${plural(counted.length, 'artículo', 'artículos')}; `}
        <strong>{differing === 0 ? 'ninguno tiene diferencia' : `${plural(differing, 'tiene', 'tienen')} diferencia`}</strong>
        {differing === 0 ? '.' : ' y se corrige con un ajuste. Los artículos sin contar no cambian.'}
      </p>
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
        <Button loading={busy} onClick={apply}>Aplicar</Button>
      </div>
    </Dialog>
  );
}
