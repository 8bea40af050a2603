// Record shapes as the core returns them. Field names are the database's column
// names and travel unchanged in JSON, so nothing here is renamed.

export type Plantilla = 'montura' | 'lente_stock' | 'contacto' | 'generico' | string;
export type Role = 'dueno' | 'vendedor' | 'optometra';
export type MedioCobro = 'efectivo' | 'yape' | 'plin' | 'tarjeta_debito' | 'tarjeta_credito';
export type MovementTipo = 'ingreso' | 'salida_venta' | 'salida_otra' | 'ajuste' | 'merma';

export type Attrs = Record<string, unknown>;

export interface RxEye {
  esfera: number;
  cilindro: number;
  eje: number;
  adicion: number;
}
export interface Rx {
  od: RxEye;
  oi: RxEye;
}
export interface Lunas {
  tipo_foco?: string;
  material?: string;
  precio?: number;
}

export interface Category {
  id: string;
  nombre: string;
  codigo: string;
  plantilla: Plantilla;
  activo: number;
  created_at: string;
}
export interface Proveedor {
  id: string;
  nombre: string;
  telefono: string | null;
  notas: string | null;
  activo: number;
  created_at: string;
}
export interface Marca {
  id: string;
  nombre: string;
  activo: number;
  created_at: string;
}
export interface Sucursal {
  id: string;
  nombre: string;
  created_at: string;
  activo: number;
  // Printed on the branch's notes; null until typed.
  direccion?: string | null;
  telefono?: string | null;
}
export interface Item {
  id: string;
  category_id: string;
  category_nombre: string;
  plantilla: Plantilla;
  codigo: string | null;
  nombre: string;
  precio: number;
  precio_compra?: number;
  stock_minimo: number;
  attrs: Attrs;
  activo: number;
  created_at: string;
  updated_at: string;
  stock_actual?: number;
  created_by: string | null;
  updated_by: string | null;
  // 1 when the stored attributes cannot be read (they come empty).
  attrs_ilegibles?: number;
}
export interface Movement {
  id: string;
  item_id: string;
  sucursal_id: string;
  tipo: MovementTipo;
  cantidad: number;
  motivo: string | null;
  proveedor: string | null;
  proveedor_id: string | null;
  referencia: string | null;
  created_at: string;
  reverted_at: string | null;
  reverts_id: string | null;
  item_nombre: string;
  item_codigo: string | null;
  cliente_nombre: string | null;
  created_by: string | null;
  updated_by: string | null;
  controla_cobro: number | null;
  cobrado: number | null;
  saldo: number | null;
  gafa_id: string | null;
}
export interface Cliente {
  id: string;
  nombre: string;
  apellido: string;
  telefono: string | null;
  dni: string | null;
  fecha_nacimiento: string | null;
  notas: string | null;
  activo: number;
  created_at: string;
  created_by: string | null;
  updated_by: string | null;
}
export interface GafaItem {
  id: string;
  gafa_id: string;
  item_id: string;
  cantidad: number;
  movement_id: string;
  precio_unitario: number;
  item_nombre: string;
  item_codigo: string | null;
  item_plantilla?: string;
}
export interface Cobro {
  id: string;
  gafa_id: string;
  monto: number;
  medio: MedioCobro;
  created_at: string;
  created_by: string | null;
  created_by_nombre: string | null;
  created_by_role: Role | null;
  anulado_at: string | null;
  anulado_by: string | null;
  anulado_by_nombre: string | null;
  anulado_by_role: Role | null;
}
export interface Gafa {
  id: string;
  cliente_id: string;
  sucursal_id: string;
  rx: Rx;
  lunas: Lunas;
  notas: string | null;
  created_at: string;
  items: GafaItem[];
  cobros: Cobro[];
  controla_cobro: number;
  // The sale's running number in its óptica; null on rows written outside the program.
  numero?: number | null;
  cliente?: Cliente;
  created_by: string | null;
  updated_by: string | null;
  created_by_nombre: string | null;
  updated_by_nombre: string | null;
  created_by_role: Role | null;
  updated_by_role: Role | null;
  rx_updated_at: string | null;
  rx_updated_by: string | null;
  rx_updated_by_nombre: string | null;
  rx_updated_by_role: Role | null;
  lunas_updated_at: string | null;
  lunas_updated_by: string | null;
  lunas_updated_by_nombre: string | null;
  lunas_updated_by_role: Role | null;
  editores?: string[];
}
export interface HistorialEntry {
  kind: 'cliente' | 'gafa';
  cliente: Cliente;
  gafa: Gafa | null;
}
export interface Encargo {
  id: string;
  sucursal_id: string;
  ticket: string;
  notas: string | null;
  status: EncargoStatus;
  created_at: string;
  updated_at: string;
  // The sale the order was made for; absent in answers of older services.
  gafa_id?: string | null;
  // The laboratory (a supplier) and its name; the day it promised (YYYY-MM-DD, local).
  proveedor_id?: string | null;
  proveedor_nombre?: string | null;
  fecha_prometida?: string | null;
  // What the laboratory charges: absent unless the caller may see purchase prices.
  costo?: number;
  // The patient of the linked sale: whom to tell the order is ready.
  cliente_nombre?: string | null;
  cliente_apellido?: string | null;
  cliente_telefono?: string | null;
}
// The laboratory, promised day and cost of an order, as created or changed: a key
// left out keeps what is stored; null clears it.
export interface EncargoDetalles {
  proveedor_id?: string | null;
  fecha_prometida?: string | null;
  costo?: number | null;
}
export type EncargoStatus = 'enviado' | 'recibido' | 'listo' | 'entregado';
export interface Staff {
  id: string;
  nombre: string;
  apellido: string;
  dni: string | null;
  telefono: string | null;
  role: Role;
  activo: number;
  eliminado: number;
  user_id: string | null;
  has_pin: boolean;
  created_at: string;
}
export interface AuditEvent {
  id: string;
  actor_id: string | null;
  actor_nombre: string | null;
  action: string;
  entity_type: string;
  entity_id: string | null;
  at: string;
  medio: MedioCobro | null;
  monto: number | null;
  subject_nombre: string | null;
  subject_codigo: string | null;
  gafa_id: string | null;
  cliente_id: string | null;
  item_id: string | null;
}
export interface Alerta {
  id: string;
  tipo: 'stock_bajo' | 'contacto_vencido' | 'contacto_vence';
  item: Item;
  mensaje: string;
}
export interface Optica {
  id: string;
  nombre: string;
  email: string;
  telefono: string;
  // The óptica's RUC ("" until typed); absent from services older than numbered notes.
  ruc?: string;
  created_at: string;
  activo: number;
  allow_undo: number;
  allow_anular_cobro: number;
  allow_precio_compra: number;
  require_pin: number;
}
export interface Me {
  user: { id: string; email: string; nombre: string };
  client: { id: string; nombre: string };
  opticas: Optica[];
  activeOpticaId: string;
  needsPinSetup: boolean;
  elevated: boolean;
  capabilities: string[];
}
export interface SetupResult {
  optica: Optica;
  sucursal: Sucursal;
}

// ---- the cash of a branch's day (Caja) ----

export interface CajaMedio {
  medio: MedioCobro;
  label: string;
  cantidad: number;
  monto: number;
}
export interface CajaMiembro {
  staff_id: string | null;
  nombre: string;
  cantidad: number;
  monto: number;
}
export interface CajaAnulado {
  id: string;
  gafa_id: string;
  numero: number | null;
  medio: MedioCobro;
  label: string;
  monto: number;
  created_at: string;
  anulado_at: string;
  nombre: string;
}
export interface CajaFiguras {
  medios: CajaMedio[];
  miembros: CajaMiembro[];
  anulados: CajaAnulado[];
  cobros_count: number;
  total: number;
  esperado_efectivo: number;
}
export interface CierreCaja {
  id: string;
  sucursal_id: string;
  sucursal_nombre: string;
  dia: string;
  desde: string;
  hasta: string;
  cerrado_at: string;
  cerrado_by: string | null;
  cerrado_por: string;
  esperado_efectivo: number;
  contado_efectivo: number;
  diferencia: number;
  nota: string;
  resumen: CajaFiguras;
  reabierto_at: string | null;
  reabierto_by: string | null;
  reabierto_por: string | null;
}
export interface CajaDia extends CajaFiguras {
  sucursal_id: string;
  sucursal_nombre: string;
  dia: string;
  desde: string;
  hasta: string;
  cierre: CierreCaja | null;
  // Payments taken on this day after its close: they go to the next close.
  despues: number;
  // A later day of the branch is closed: this one can no longer be.
  cierre_posterior: boolean;
}
