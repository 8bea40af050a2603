// What the printed sale ticket and the lab slip say, as plain data: the pages only lay
// it out, so the content is tested without a browser. The ticket is the shop's own sale
// note, never a tax document: its title and closing line say so.
import type { Encargo, EncargoStatus, Gafa, GafaItem, Lunas, Rx, RxEye } from '../domain/records';
import { formatMoney } from '../domain/money';
import { fullName } from '../domain/names';
import { formatPhone } from '../domain/phone';
import { formatDiopter, formatRxEye, isRxEmpty } from '../domain/rx';
import { isCobroActive, saleBalance, saleNoteNumber, salePaid, saleTotal } from '../domain/sale';
import { clockTime, formatDate, parseTimestamp } from '../domain/dates';
import { medioLabel } from '../domain/vocabulary';

export const TICKET_TITLE = 'Nota de venta';
export const TICKET_CLOSING = 'Documento interno de la óptica. No es un comprobante de pago.';
export const SLIP_TITLE = 'Orden de laboratorio';
export const SIN_GRADUACION = 'Sin graduación';

export const ENCARGO_STATUS_LABELS: Record<EncargoStatus, string> = {
  enviado: 'Enviado',
  recibido: 'Recibido',
  listo: 'Listo',
  entregado: 'Entregado',
};

export interface ShopHeader {
  nombre: string;
  telefono: string;
  email: string;
  sucursal: string;
  // The óptica's RUC and the branch's address and phone; "" when not typed yet.
  ruc?: string;
  direccion?: string;
  sucursalTelefono?: string;
}

export interface TicketLine {
  label: string;
  detail: string;
  amount: string;
}

export interface TicketPayment {
  when: string;
  medio: string;
  amount: string;
  anulado: boolean;
}

export interface SaleTicketModel {
  shop: ShopHeader;
  numero: string;
  when: string;
  vendedor: string;
  paciente: string;
  pacienteMeta: string;
  lines: TicketLine[];
  rx: { od: string; oi: string } | null;
  total: string;
  tracksPayments: boolean;
  payments: TicketPayment[];
  pagado: string;
  saldo: string;
  notas: string;
}

// A sale's short number for paper and for the counter: the first eight hexadecimal
// digits of its id, in capitals (ids are random, so they do not collide in practice).
export function saleNumber(id: string): string {
  return id.replace(/[^0-9a-z]/gi, '').slice(0, 8).toUpperCase();
}

export function dateTime(iso: string): string {
  const d = parseTimestamp(iso);
  return d ? `${formatDate(iso)} · ${clockTime(d)}` : iso;
}

function frameLine(gafa: Pick<Gafa, 'items'>): GafaItem | null {
  return gafa.items.find((l) => l.item_plantilla === 'montura') ?? gafa.items[0] ?? null;
}

function lensDetail(lunas: Lunas | null | undefined): string {
  return [lunas?.tipo_foco?.trim(), lunas?.material?.trim()].filter(Boolean).join(' · ');
}

function rxLines(rx: Rx | null | undefined): { od: string; oi: string } | null {
  if (!rx || isRxEmpty(rx)) return null;
  return { od: formatRxEye(rx.od), oi: formatRxEye(rx.oi) };
}

// The text an order made from this sale carries: number, patient and lenses, so the
// order is recognised in the list and on the laboratory's slip.
export function saleTicketText(gafa: Gafa): string {
  return [`Venta ${saleNoteNumber(gafa)}`, fullName(gafa.cliente), lensDetail(gafa.lunas)].filter(Boolean).join(' · ');
}

// Annulled payments are printed, marked as such, and do not count toward what was paid:
// the patient sees every movement of money the shop recorded, and the figures agree.
export function saleTicket(gafa: Gafa, shop: ShopHeader): SaleTicketModel {
  const cliente = gafa.cliente;
  const frame = frameLine(gafa);
  const lines: TicketLine[] = [];
  if (frame) {
    lines.push({
      label: 'Montura',
      detail: [frame.item_nombre, frame.item_codigo].filter(Boolean).join(' · '),
      amount: formatMoney(frame.precio_unitario * frame.cantidad),
    });
  }
  const lunas = gafa.lunas ?? {};
  const precio = typeof lunas.precio === 'number' && Number.isFinite(lunas.precio) ? lunas.precio : null;
  if (lensDetail(lunas) || precio !== null) {
    lines.push({ label: 'Lunas', detail: lensDetail(lunas), amount: precio !== null ? formatMoney(precio) : '' });
  }
  const total = saleTotal(gafa);
  return {
    shop,
    numero: saleNoteNumber(gafa),
    when: dateTime(gafa.created_at),
    vendedor: gafa.created_by_nombre?.trim() ?? '',
    paciente: fullName(cliente) || 'Cliente',
    pacienteMeta: [cliente?.dni ? `DNI ${cliente.dni}` : '', formatPhone(cliente?.telefono ?? '')].filter(Boolean).join(' · '),
    lines,
    rx: rxLines(gafa.rx),
    total: formatMoney(total),
    tracksPayments: gafa.controla_cobro === 1,
    payments: (gafa.cobros ?? []).map((c) => ({
      when: dateTime(c.created_at),
      medio: medioLabel(c.medio),
      amount: formatMoney(c.monto),
      anulado: !isCobroActive(c),
    })),
    pagado: formatMoney(salePaid(gafa)),
    saldo: formatMoney(saleBalance(gafa)),
    notas: gafa.notas?.trim() ?? '',
  };
}

export interface RxTableRow {
  eye: 'OD' | 'OI';
  esfera: string;
  cilindro: string;
  eje: string;
  adicion: string;
}

export interface LabSlipModel {
  shop: ShopHeader;
  ticket: string;
  notas: string;
  estado: string;
  when: string;
  venta: string;
  paciente: string;
  montura: string;
  lunas: string;
  // Null: no sale, or a sale without prescription; the slip then leaves blanks to fill.
  rx: RxTableRow[] | null;
  rxText: string;
}

function rxRow(eye: 'OD' | 'OI', e: RxEye): RxTableRow {
  return {
    eye,
    esfera: formatDiopter(e.esfera),
    cilindro: e.cilindro !== 0 ? formatDiopter(e.cilindro) : '',
    eje: e.cilindro !== 0 ? `${String(e.eje)}°` : '',
    adicion: e.adicion !== 0 ? formatDiopter(e.adicion) : '',
  };
}

// The laboratory needs the lenses and the prescription, never the prices.
export function labSlip(encargo: Encargo, gafa: Gafa | null, shop: ShopHeader): LabSlipModel {
  const frame = gafa ? frameLine(gafa) : null;
  const withRx = gafa && !isRxEmpty(gafa.rx) ? gafa.rx : null;
  return {
    shop,
    ticket: encargo.ticket,
    notas: encargo.notas ?? '',
    estado: ENCARGO_STATUS_LABELS[encargo.status] ?? encargo.status,
    when: dateTime(encargo.created_at),
    venta: gafa ? saleNoteNumber(gafa) : '',
    paciente: gafa ? fullName(gafa.cliente) : '',
    montura: frame ? [frame.item_nombre, frame.item_codigo].filter(Boolean).join(' · ') : '',
    lunas: gafa ? lensDetail(gafa.lunas) : '',
    rx: withRx ? [rxRow('OD', withRx.od), rxRow('OI', withRx.oi)] : null,
    rxText: withRx ? `OD ${formatRxEye(withRx.od)} · OI ${formatRxEye(withRx.oi)}` : '',
  };
}
