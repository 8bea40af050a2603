// The typed client of the operation protocol: one function per operation name, with
// the arguments in the order the core takes them. Every call carries the acting
// member and the elevation token held at the moment it starts (see actor.ts), and the
// key of the user action it was made as, when it was (`op.as(action)`).
import type {
  AuditEvent, Alerta, CajaDia, Category, CierreCaja, Cliente, Encargo, EncargoDetalles, Gafa, HistorialEntry, Item, Lunas,
  Marca, Me, MedioCobro, Movement, MovementTipo, Optica, Proveedor, Rx, SetupResult, Staff, Sucursal,
} from '../domain/records';
import { withActionKey } from './actionKey';
import { callContext } from './actor';
import { send } from './transport';

// An operation. Called as it is, the call belongs to no user action; `op.as(action)`
// is the same call made as the action `action` (an id from the change hook; none: as
// the plain call), so that the multi-shop service recognises a repeated press (see
// actionKey.ts).
export type Op<A extends unknown[], R> = ((...args: A) => Promise<R>) & {
  readonly as: (action: string | null | undefined) => (...args: A) => Promise<R>;
};

export function isOp(f: unknown): f is Op<unknown[], unknown> {
  return typeof f === 'function' && typeof (f as { as?: unknown }).as === 'function';
}

function op<A extends unknown[], R>(name: string): Op<A, R> {
  const as = (action: string | null | undefined) => (...args: A) =>
    send(name, args, withActionKey(callContext(), action, name, args)) as Promise<R>;
  return Object.assign(as(null), { as });
}

// ---- argument shapes ----

export interface ItemSearch {
  q?: string;
  categoryId?: string;
  plantillas?: string[];
  limit?: number | null;
  sucursalId?: string;
  stocked?: boolean;
  sort?: string;
  // A later page of the name order: the items after this one (the last item held).
  after?: string;
}
export interface ItemInput {
  category_id: string;
  codigo: string | null;
  nombre: string;
  precio: number;
  precio_compra?: number | null;
  stock_minimo: number;
  attrs: Record<string, unknown>;
  activo: number;
}
export interface MovementInput {
  itemId: string;
  tipo: MovementTipo;
  cantidad: number;
  sucursalId?: string;
  motivo?: string | null;
  proveedor?: string | null;
  proveedorId?: string | null;
  referencia?: string | null;
}
export interface MovementFilter {
  id?: string;
  tipo?: string;
  from?: string;
  to?: string;
  q?: string;
  limit?: number;
}
export interface StockCount {
  itemId: string;
  counted: number;
}
export interface HistorialOptions {
  limit?: number;
  from?: string;
  to?: string;
  cobro?: '' | 'pendiente';
  // A later page: the sales after the first `offset` (the sales already held).
  offset?: number;
}
export interface GafaInput {
  clienteId: string;
  sucursalId?: string;
  items: { itemId: string; cantidad: number }[];
  rx?: Rx;
  lunas?: Lunas;
  notas?: string | null;
  cobro?: { monto: number; medio: MedioCobro } | null;
}
export interface GafaPatch {
  rx?: Rx;
  lunas?: Lunas;
  notas?: string | null;
}
export interface CobroInput {
  monto: number;
  medio: MedioCobro;
}
export interface StaffInput {
  nombre: string;
  apellido?: string;
  dni?: string | null;
  telefono?: string | null;
  role?: string;
  pin?: string;
}
export type StaffPatch = Partial<StaffInput & { activo: boolean | number }>;
export interface AuditFilter {
  limit?: number;
  q?: string;
  kind?: string;
  from?: string;
  to?: string;
}
export interface SetupInput {
  opticaNombre: string;
  sucursalNombre: string;
  withDemo: boolean;
  // The person setting the shop up, who becomes its named owner (local shop only).
  duenoNombre?: string;
}
export type BootKind = 'setup' | 'pin' | 'login' | 'picker' | 'app';
export interface BootDecision {
  kind: BootKind;
  remote?: boolean;
  offline?: boolean;
  requirePin?: boolean;
  activeOpticaId?: string | null;
  me?: Me | null;
}
export interface BackendState {
  remote: boolean;
  offline: boolean;
}

// ---- host operations ----

export const decideBoot = op<[], BootDecision>('boot.decide');
export const clearSignedInState = op<[], null>('store.clearSignedInState');
export const backendState = op<[], BackendState>('backend.state');
export const useRemoteBackend = op<[], BackendState>('backend.useRemote');
export const useLocalBackend = op<[], BackendState>('backend.useLocal');

// ---- session and shop ----

export const initDb = op<[], null>('initDb');
export const hasSetup = op<[], boolean>('hasSetup');
export const getMe = op<[], Me>('getMe');
export const login = op<[email: string, password: string], unknown>('login');
export const logout = op<[], null>('logout');
export const listOpticas = op<[], Optica[]>('listOpticas');
export const createOptica = op<[input: { nombre: string; sucursalNombre: string; withDemo: boolean }], SetupResult>('createOptica');
export const selectOptica = op<[opticaId: string], null>('selectOptica');
export const getOpticaNombre = op<[], string>('getOpticaNombre');
export const getOpticaEmail = op<[], string>('getOpticaEmail');
export const getOpticaTelefono = op<[], string>('getOpticaTelefono');
export const setOpticaNombre = op<[text: string], null>('setOpticaNombre');
export const setOpticaEmail = op<[text: string], null>('setOpticaEmail');
export const setOpticaTelefono = op<[text: string], null>('setOpticaTelefono');
export const setAllowUndo = op<[on: boolean], null>('setAllowUndo');
export const setAllowAnularCobro = op<[on: boolean], null>('setAllowAnularCobro');
export const setAllowPrecioCompra = op<[on: boolean], null>('setAllowPrecioCompra');
export const setRequirePin = op<[on: boolean], null>('setRequirePin');
export const listSucursales = op<[], Sucursal[]>('listSucursales');
export const createSucursal = op<[nombre: string], Sucursal>('createSucursal');
export const updateSucursal = op<[id: string, nombre: string], Sucursal>('updateSucursal');
export const deleteSucursal = op<[id: string], null>('deleteSucursal');
export const resolveActiveSucursal = op<[], Sucursal | null>('resolveActiveSucursal');
export const completeSetup = op<[input: SetupInput], Sucursal>('completeSetup');
export const getOpticaRuc = op<[], string>('getOpticaRuc');
export const setOpticaRuc = op<[ruc: string], null>('setOpticaRuc');
export const updateSucursalContacto = op<
  [id: string, datos: { direccion: string | null; telefono: string | null }],
  Sucursal
>('updateSucursalContacto');

// ---- catalog, stock and counts ----

export const listCategories = op<[], Category[]>('listCategories');
export const getCategory = op<[id: string], Category | null>('getCategory');
export const createCategory = op<[nombre: string, plantilla: string], Category>('createCategory');
export const updateCategory = op<[id: string, patch: Partial<Pick<Category, 'nombre' | 'plantilla'>>], Category>('updateCategory');
export const deleteCategory = op<[id: string], null>('deleteCategory');
export const listProveedores = op<[], Proveedor[]>('listProveedores');
export const createProveedor = op<[nombre: string, telefono: string | null, notas: string | null], Proveedor>('createProveedor');
export const updateProveedor = op<[id: string, patch: { nombre?: string; telefono?: string | null; notas?: string | null }], Proveedor>('updateProveedor');
export const deleteProveedor = op<[id: string], null>('deleteProveedor');
export const listMarcas = op<[], Marca[]>('listMarcas');
export const createMarca = op<[nombre: string], Marca>('createMarca');
export const updateMarca = op<[id: string, patch: { nombre?: string }], Marca>('updateMarca');
export const deleteMarca = op<[id: string], null>('deleteMarca');
export const searchItems = op<[search: ItemSearch], Item[]>('searchItems');
// How many items the same search lists without its limit: a long list's true total.
export const countItems = op<[search: ItemSearch], number>('countItems');
export const getItem = op<[id: string, sucursalId?: string], Item | null>('getItem');
export const createItem = op<[input: ItemInput], Item>('createItem');
export const updateItem = op<[id: string, patch: Partial<ItemInput>], Item>('updateItem');
export const deleteItem = op<[id: string], null>('deleteItem');
export const postMovement = op<[input: MovementInput], string>('postMovement');
export const postSalidaVenta = op<[itemId: string, cantidad: number, referencia: string, sucursalId: string], string>('postSalidaVenta');
export const undoMovement = op<[id: string], null>('undoMovement');
export const listMovements = op<[filter: MovementFilter], Movement[]>('listMovements');
export const getAlertas = op<[], Alerta[]>('getAlertas');
export const postInventarioAjustes = op<[counts: StockCount[]], number>('postInventarioAjustes');
export const listAllItemsForCount = op<[], Item[]>('listAllItemsForCount');

// ---- patients, sales, payments, lab orders ----

export const createCliente = op<
  [nombre: string, apellido: string, telefono: string | null, notas: string | null, dni: string | null, fechaNacimiento: string | null],
  Cliente
>('createCliente');
export const getCliente = op<[id: string], Cliente | null>('getCliente');
export const updateCliente = op<[id: string, patch: Partial<Omit<Cliente, 'id'>>], Cliente>('updateCliente');
export const searchClientes = op<[q: string, limit: number, offset?: number], Cliente[]>('searchClientes');
// How many patients the same search finds without a limit: the list's true total.
export const countClientes = op<[q: string], number>('countClientes');
export const searchHistorial = op<[q: string, options: HistorialOptions], HistorialEntry[]>('searchHistorial');
// How many sales the same search finds without its limit: the sales list's true total.
export const countHistorial = op<[q: string, options: Omit<HistorialOptions, 'limit' | 'offset'>], number>('countHistorial');
export const listGafasForCliente = op<[clienteId: string], Gafa[]>('listGafasForCliente');
export const getGafa = op<[id: string], Gafa | null>('getGafa');
export const createGafa = op<[input: GafaInput], Gafa>('createGafa');
export const updateGafa = op<[id: string, patch: GafaPatch], Gafa>('updateGafa');
export const undoGafa = op<[id: string], null>('undoGafa');
export const createCobro = op<[gafaId: string, input: CobroInput], Gafa>('createCobro');
export const anularCobro = op<[gafaId: string, cobroId: string], Gafa>('anularCobro');
export const listEncargos = op<[status?: string], Encargo[]>('listEncargos');
export const createEncargo = op<
  [ticket: string, notas: string | null, gafaId?: string | null, detalles?: EncargoDetalles | null],
  Encargo
>('createEncargo');
export const updateEncargo = op<[id: string, cambios: EncargoDetalles], Encargo>('updateEncargo');
// A branch's late orders, or every branch's (null: the owner's).
export const listEncargosAtrasados = op<[sucursalId: string | null], Encargo[]>('listEncargosAtrasados');
export const advanceEncargo = op<[id: string], Encargo>('advanceEncargo');
export const stepBackEncargo = op<[id: string], Encargo>('stepBackEncargo');

// ---- the cash of a branch's day ----

// No branch: the active one; no day: today ("AAAA-MM-DD", the shop's local day).
export interface CajaQuery {
  sucursalId?: string | null;
  dia?: string | null;
}
export interface CierreCajaInput extends CajaQuery {
  contado: number;
  nota?: string;
}
export const getCaja = op<[query: CajaQuery], CajaDia>('getCaja');
export const cerrarCaja = op<[input: CierreCajaInput], CierreCaja>('cerrarCaja');
// No branch named: the member's own; the owner's every branch.
export const listCierresCaja = op<[query: { sucursalId?: string | null }], CierreCaja[]>('listCierresCaja');
export const reabrirCierreCaja = op<[id: string], CierreCaja>('reabrirCierreCaja');

// ---- staff, access and audit ----

export const listStaff = op<[options: { includeInactive?: boolean }], Staff[]>('listStaff');
export const createStaff = op<[input: StaffInput], Staff>('createStaff');
export const patchStaff = op<[id: string, patch: StaffPatch], Staff>('patchStaff');
export const deleteStaff = op<[id: string], null>('deleteStaff');
export const setOwnPin = op<[pin: string, currentPin?: string | null], null>('setOwnPin');
export const elevate = op<[staffId: string, pin: string], { token: string; expiresAt: string }>('elevate');
export const bloquear = op<[], null>('bloquear');
export const listAudit = op<[filter: AuditFilter], AuditEvent[]>('listAudit');

// ---- shop data: copies of the database, CSV exports, catalog import ----

export interface BackupRecord {
  nombre: string;
  fecha: string;
  bytes: number;
}
export interface BackupStatus {
  carpeta: string;
  ultima: BackupRecord | null;
  copias: BackupRecord[];
}
export type ExportTipo = 'ventas' | 'cobros' | 'clientes' | 'stock' | 'movimientos';
export interface ExportOptions {
  desde?: string;
  hasta?: string;
  sucursalId?: string;
}
export interface CsvFile {
  nombre: string;
  contenido: string;
  filas: number;
}
// Reportes (services/reports.h): one table per section, drawn and downloadable.
export type ReporteAgrupar = 'dia' | 'semana' | 'mes';
export interface ReporteOptions {
  desde?: string;
  hasta?: string;
  sucursalId?: string;
  agrupar?: ReporteAgrupar;
}
export type ReporteTipo = 'texto' | 'dinero' | 'numero' | 'fecha' | 'periodo';
export interface ReporteColumna {
  clave: string;
  etiqueta: string;
  tipo: ReporteTipo;
}
export type ReporteValor = string | number | null;
export interface Reporte {
  seccion: string;
  titulo: string;
  columnas: ReporteColumna[];
  filas: ReporteValor[][];
  desde: string | null;
  hasta: string | null;
}
export interface ImportPreviewRow {
  fila: number;
  estado: 'nuevo' | 'actualiza' | 'error';
  errores: string[];
  codigo: string;
  nombre: string;
  categoria: string;
  marca: string;
  precio: number;
}
export interface ImportPreview {
  total: number;
  nuevos: number;
  actualizados: number;
  conErrores: number;
  marcasNuevas: string[];
  columnas: { columna: string; campo: string }[];
  ignoradas: string[];
  erroresArchivo: string[];
  filas: ImportPreviewRow[];
}
export interface ImportResult {
  creados: number;
  actualizados: number;
  omitidos: number;
  marcasNuevas: string[];
}

export const getBackupStatus = op<[], BackupStatus>('getBackupStatus');
export const createBackup = op<[], BackupRecord>('createBackup');
export const downloadBackup = op<[nombre: string | null], { nombre: string; bytes: number; base64: string }>('downloadBackup');
export const exportCsv = op<[tipo: ExportTipo, opciones: ExportOptions], CsvFile>('exportCsv');
export const previewCatalogImport = op<[texto: string], ImportPreview>('previewCatalogImport');
export const importCatalogCsv = op<[texto: string], ImportResult>('importCatalogCsv');
export const getReporte = op<[seccion: string, opciones: ReporteOptions], Reporte>('getReporte');
export const exportReporteCsv = op<[seccion: string, opciones: ReporteOptions], CsvFile>('exportReporteCsv');
