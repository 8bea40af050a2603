// How an activity-feed event reads: its label, title and detail lines, the link to the
// screen that shows its record, and the feed's filter kinds. The core carries the same
// rules and both run the table of cases in domain/testdata/audit_feed.json.
import type { AuditEvent } from './records';
import { formatMoney } from './money';
import { isMedio, medioLabel } from './vocabulary';

export type AuditKindId = '' | 'venta' | 'cobro' | 'paciente' | 'stock' | 'personal' | 'sesion';

// Filter kinds in chip order; the first is the default.
export const AUDIT_KINDS: readonly { value: AuditKindId; label: string }[] = [
  { value: '', label: 'Todos' },
  { value: 'venta', label: 'Ventas' },
  { value: 'cobro', label: 'Cobros' },
  { value: 'paciente', label: 'Pacientes' },
  { value: 'stock', label: 'Stock' },
  { value: 'personal', label: 'Personal' },
  { value: 'sesion', label: 'Sesión' },
];

const LABELS: Record<string, string> = {
  'cobro/create': 'Cobró',
  'cobro/anular': 'Anuló un cobro',
  'gafa/create': 'Registró una venta',
  'gafa/update': 'Actualizó una venta',
  'gafa/undo': 'Deshizo una venta',
  'encargo/step_back': 'Regresó un encargo al paso anterior',
  'cliente/create': 'Creó un paciente',
  'cliente/update': 'Actualizó un paciente',
  'item/create': 'Creó un artículo',
  'item/update': 'Actualizó un artículo',
  'item/precio': 'Cambió el precio de un artículo',
  'item/delete': 'Desactivó un artículo',
  'movement/create': 'Registró un movimiento',
  'movement/count': 'Corrigió el stock en un conteo',
  'movement/undo': 'Deshizo un movimiento',
  'encargo/create': 'Envió un encargo al laboratorio',
  'encargo/recibido': 'Recibió un encargo del laboratorio',
  'encargo/listo': 'Marcó listo un encargo',
  'encargo/entregado': 'Entregó un encargo',
  'categoria/create': 'Creó una categoría',
  'categoria/update': 'Actualizó una categoría',
  'categoria/delete': 'Eliminó una categoría',
  'marca/create': 'Creó una marca',
  'marca/update': 'Actualizó una marca',
  'marca/delete': 'Eliminó una marca',
  'proveedor/create': 'Creó un proveedor',
  'proveedor/update': 'Actualizó un proveedor',
  'proveedor/delete': 'Eliminó un proveedor',
  'setting/update': 'Cambió la configuración',
  'sucursal/create': 'Creó una sucursal',
  'sucursal/update': 'Renombró una sucursal',
  'sucursal/delete': 'Desactivó una sucursal',
  'sucursal/contacto': 'Cambió la dirección o el teléfono de una sucursal',
  'encargo/detalles': 'Cambió el laboratorio, la fecha o el costo de un encargo',
  'staff/create': 'Agregó personal',
  'staff/update': 'Actualizó personal',
  'staff/delete': 'Desactivó personal',
  'staff/elevation_start': 'Desbloqueó la cuenta',
  'staff/elevation_end': 'Bloqueó la cuenta',
  'staff/pin_failed': 'PIN incorrecto',
  'caja/create': 'Cerró la caja',
  'caja/reabrir': 'Reabrió un cierre de caja',
};

// What a setting's event names after its label (the entity id is the setting's key).
const SETTING_NAMES: Record<string, string> = {
  optica_nombre: 'Nombre de la óptica',
  optica_email: 'Correo de la óptica',
  optica_telefono: 'Teléfono de la óptica',
  allow_undo: 'Permitir deshacer',
  allow_anular_cobro: 'Permitir anular cobros',
  allow_precio_compra: 'Mostrar precio de compra',
  require_pin: 'Pedir PIN',
};

const SEP = ' · ';

type EventLike = Partial<AuditEvent>;

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

export function normalizeAuditKind(kind: unknown): AuditKindId {
  return AUDIT_KINDS.find((k) => k.value === kind)?.value ?? '';
}

export function isPinAction(action: string): boolean {
  return action.startsWith('pin_');
}

export function isLockAction(action: string): boolean {
  return action.startsWith('elevation_');
}

export function auditLabel(entityType: string, action: string): string {
  return Object.prototype.hasOwnProperty.call(LABELS, `${entityType}/${action}`) ? LABELS[`${entityType}/${action}`] : action;
}

export function auditTitle(event: EventLike): string {
  const actor = text(event.actor_nombre).trim() || '—';
  return actor + SEP + auditLabel(text(event.entity_type), text(event.action));
}

export function auditDetail(event: EventLike): string {
  const parts: string[] = [];
  if (event.entity_type === 'cobro' && isMedio(event.medio) && typeof event.monto === 'number') {
    parts.push(`${medioLabel(event.medio)} ${formatMoney(event.monto)}`);
  }
  if (event.entity_type === 'setting' && Object.prototype.hasOwnProperty.call(SETTING_NAMES, text(event.entity_id))) {
    parts.push(SETTING_NAMES[text(event.entity_id)]);
  }
  const subject = text(event.subject_nombre).trim();
  if (subject) parts.push(subject);
  const code = text(event.subject_codigo).trim();
  if (code) parts.push(code);
  return parts.join(SEP);
}

export function auditLink(event: EventLike): string | null {
  const withId = (prefix: string, id: unknown) => (text(id) ? prefix + encodeURIComponent(text(id)) : null);
  switch (event.entity_type) {
    case 'gafa':
      return withId('/ventas?gafa=', event.entity_id);
    // A payment links to its sale; once the sale was undone the event has no sale id.
    case 'cobro':
      return withId('/ventas?gafa=', event.gafa_id);
    case 'cliente':
      return withId('/clientes?cliente=', event.entity_id);
    case 'movement':
      return withId('/movimientos?movimiento=', event.entity_id);
    case 'item':
      return withId('/catalogo?item=', event.entity_id);
    case 'staff':
      return withId('/cuenta/personal?staff=', event.entity_id);
    case 'encargo':
      return withId('/encargos?encargo=', event.entity_id);
    // The catalog's lists open on their tab; the settings and branches on their page.
    case 'categoria':
      return '/catalogo?tab=categorias';
    case 'marca':
      return '/catalogo?tab=marcas';
    case 'proveedor':
      return '/catalogo?tab=proveedores';
    case 'setting':
      return '/cuenta';
    case 'sucursal':
      return '/cuenta/sucursales';
    case 'caja':
      return withId('/caja?cierre=', event.entity_id);
    default:
      return null;
  }
}

// The filter rule applied again to the rows received; PIN events drop for every kind.
export function auditMatchesKind(event: EventLike, kind: unknown): boolean {
  const action = text(event.action);
  if (isPinAction(action)) return false;
  const type = text(event.entity_type);
  switch (normalizeAuditKind(kind)) {
    case '':
      return !isLockAction(action);
    // Lab orders belong to the sale they were sent for; the catalog's lists to its stock.
    case 'venta':
      return type === 'gafa' || type === 'encargo';
    case 'cobro':
      return type === 'cobro' || type === 'caja';
    case 'paciente':
      return type === 'cliente';
    case 'stock':
      return type === 'item' || type === 'movement' || type === 'categoria' || type === 'marca' || type === 'proveedor';
    case 'personal':
      return type === 'staff' && !isLockAction(action);
    case 'sesion':
      return isLockAction(action);
  }
}
