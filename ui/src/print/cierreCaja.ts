// What the printed cash close says, as plain data (the page only lays it out): the
// day's payments by medium and by member, the annulled ones apart, and the drawer's
// count against the expected cash. Like the sale note, an internal paper of the shop.
import type { CierreCaja } from '../domain/records';
import { formatMoney } from '../domain/money';
import { formatDate } from '../domain/dates';
import { dateTime, type ShopHeader } from './ticket';

export const CIERRE_TITLE = 'Cierre de caja';
export const CIERRE_CLOSING = 'Documento interno de la óptica.';

export interface CierreLine {
  label: string;
  detail: string;
  amount: string;
}

export interface CierreCajaModel {
  shop: ShopHeader;
  dia: string;
  periodo: string;
  cerro: string;
  cerradoAt: string;
  reabierto: string;
  medios: CierreLine[];
  total: string;
  miembros: CierreLine[];
  anulados: CierreLine[];
  esperado: string;
  contado: string;
  diferencia: string;
  // "Sobrante", "Faltante" or "Cuadra", as the difference reads to whoever counted.
  diferenciaLabel: string;
  nota: string;
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function differenceLabel(diferencia: number): string {
  if (diferencia > 0) return 'Sobrante';
  if (diferencia < 0) return 'Faltante';
  return 'Cuadra';
}

export function signedMoney(x: number): string {
  return x > 0 ? `+${formatMoney(x)}` : formatMoney(x);
}

export function cierreCaja(cierre: CierreCaja, shop: ShopHeader): CierreCajaModel {
  const r = cierre.resumen;
  return {
    shop,
    dia: formatDate(cierre.dia),
    periodo: `${dateTime(cierre.desde)} a ${dateTime(cierre.hasta)}`,
    cerro: cierre.cerrado_por,
    cerradoAt: dateTime(cierre.cerrado_at),
    reabierto: cierre.reabierto_at ? `Reabierto ${dateTime(cierre.reabierto_at)} · ${cierre.reabierto_por ?? ''}`.trim() : '',
    medios: (r.medios ?? []).map((m) => ({
      label: m.label,
      detail: plural(m.cantidad, 'cobro', 'cobros'),
      amount: formatMoney(m.monto),
    })),
    total: formatMoney(r.total),
    miembros: (r.miembros ?? []).map((m) => ({
      label: m.nombre,
      detail: plural(m.cantidad, 'cobro', 'cobros'),
      amount: formatMoney(m.monto),
    })),
    anulados: (r.anulados ?? []).map((a) => ({
      label: a.numero != null ? `N° ${String(a.numero).padStart(6, '0')}` : 'Venta',
      detail: `${a.label} · ${a.nombre}`,
      amount: formatMoney(a.monto),
    })),
    esperado: formatMoney(cierre.esperado_efectivo),
    contado: formatMoney(cierre.contado_efectivo),
    diferencia: signedMoney(cierre.diferencia),
    diferenciaLabel: differenceLabel(cierre.diferencia),
    nota: cierre.nota.trim(),
  };
}
