// What a sale costs, what was paid and who set each part. Partial sales (a draft
// in the new-sale dialog) are accepted: every field may be missing.
import { roundMoney, formatMoney } from './money';
import { isRxEmpty } from './rx';
import type { Cobro, GafaItem, Gafa, Lunas, Role } from './records';

type LineLike = Partial<Pick<GafaItem, 'precio_unitario' | 'cantidad' | 'item_plantilla' | 'item_nombre'>>;
type CobroLike = Partial<Pick<Cobro, 'monto' | 'anulado_at'>>;
export interface SaleLike {
  items?: LineLike[] | null;
  lunas?: Lunas | null;
  cobros?: CobroLike[] | null;
  controla_cobro?: number | null;
}

const finite = (x: unknown): x is number => typeof x === 'number' && Number.isFinite(x);

// The number a sale shows and prints ("000123", as in "N° 000123"): its running number
// in the óptica, six digits at least. A sale without one (a row written outside the
// program) shows the first eight hexadecimal digits of its id, as notes did before.
export function saleNoteNumber(sale: { id: string; numero?: number | null }): string {
  if (finite(sale.numero) && sale.numero > 0) return String(Math.trunc(sale.numero)).padStart(6, '0');
  return sale.id.replace(/[^0-9a-z]/gi, '').slice(0, 8).toUpperCase();
}

export function lineAmount(line: LineLike): number {
  const p = line.precio_unitario;
  const q = line.cantidad;
  return finite(p) && finite(q) ? p * q : 0;
}

export function saleTotal(sale: SaleLike): number {
  let sum = 0;
  for (const line of sale.items ?? []) sum += lineAmount(line);
  const precio = sale.lunas?.precio;
  if (finite(precio)) sum += precio;
  return roundMoney(sum);
}

export function isCobroActive(cobro: CobroLike): boolean {
  return cobro.anulado_at == null || cobro.anulado_at === '';
}

export function salePaid(sale: SaleLike): number {
  let sum = 0;
  for (const c of sale.cobros ?? []) if (isCobroActive(c) && finite(c.monto)) sum += c.monto;
  return roundMoney(sum);
}

export function saleBalance(sale: SaleLike): number {
  return roundMoney(saleTotal(sale) - salePaid(sale));
}

export function isSalePending(sale: SaleLike): boolean {
  return sale.controla_cobro === 1 && saleBalance(sale) > 0;
}

export interface BreakdownPart {
  key: 'montura' | 'lunas';
  label: string;
  amount: number;
}

export function saleBreakdown(sale: SaleLike): BreakdownPart[] {
  const parts: BreakdownPart[] = [];
  const items = sale.items ?? [];
  const frame = items.find((l) => l.item_plantilla === 'montura') ?? items[0];
  if (frame) parts.push({ key: 'montura', label: 'Montura', amount: lineAmount(frame) });
  const precio = sale.lunas?.precio;
  if (finite(precio)) parts.push({ key: 'lunas', label: 'Lunas', amount: precio });
  return parts;
}

const blank = (s: unknown) => typeof s !== 'string' || s.trim() === '';

export function isLunasEmpty(lunas: Lunas | null | undefined): boolean {
  if (!lunas) return true;
  return blank(lunas.tipo_foco) && blank(lunas.material) && !finite(lunas.precio);
}

export function lunasSummary(lunas: Lunas | null | undefined): string {
  if (!lunas) return '';
  const parts = [
    typeof lunas.tipo_foco === 'string' ? lunas.tipo_foco.trim() : '',
    typeof lunas.material === 'string' ? lunas.material.trim() : '',
    finite(lunas.precio) ? formatMoney(lunas.precio) : '',
  ];
  return parts.filter((p) => p !== '').join(' · ');
}

export function saleTitle(sale: SaleLike): string {
  const items = sale.items ?? [];
  const named = (p: string) => {
    const line = items.find((l) => l.item_plantilla === p);
    return line && line.item_nombre ? line.item_nombre : '';
  };
  const montura = named('montura');
  if (montura) return montura;
  const lente = named('lente_stock');
  if (lente) return lente;
  if (items.some((l) => l.item_plantilla)) return 'Montura';
  const first = items.find((l) => l.item_nombre);
  return first?.item_nombre || 'Montura';
}

export interface Author {
  nombre: string | null;
  role: Role | null;
}
export interface TimelineEntry {
  kind: 'montura' | 'lunas' | 'graduacion';
  label: string;
  at: string;
  author: Author;
}

function author(nombre: string | null | undefined, role: Role | null | undefined, fallback?: Author): Author {
  return {
    nombre: nombre ? nombre : (fallback?.nombre ?? null),
    role: role ? role : (fallback?.role ?? null),
  };
}

const ORDER = { montura: 0, lunas: 1, graduacion: 2 } as const;

export function saleTimeline(sale: Partial<Gafa>): TimelineEntry[] {
  const created = sale.created_at ?? '';
  const creator = author(sale.created_by_nombre, sale.created_by_role);
  const editor = author(sale.updated_by_nombre, sale.updated_by_role, creator);
  const entries: TimelineEntry[] = [{ kind: 'montura', label: 'Montura', at: created, author: creator }];
  if (!isLunasEmpty(sale.lunas)) {
    entries.push({
      kind: 'lunas',
      label: 'Lunas',
      at: sale.lunas_updated_at || created,
      author: author(sale.lunas_updated_by_nombre, sale.lunas_updated_by_role, editor),
    });
  }
  if (!isRxEmpty(sale.rx)) {
    entries.push({
      kind: 'graduacion',
      label: 'Graduación',
      at: sale.rx_updated_at || created,
      author: author(sale.rx_updated_by_nombre, sale.rx_updated_by_role, editor),
    });
  }
  return entries.sort((a, b) => (a.at < b.at ? -1 : a.at > b.at ? 1 : ORDER[a.kind] - ORDER[b.kind]));
}
