// The client key-value store (per installation, kept by the core) and the keys the
// page uses. The active óptica and branch ids also have a memory copy: a read
// returns the copy when there is one, else the stored value, which becomes the copy.
import { send } from './transport';

export const KEYS = {
  session: 'optica_session',
  activeOptica: 'active_optica_id',
  activeSucursal: 'active_sucursal_id',
  currentStaffPrefix: 'optica_current_staff:',
  forceLocal: 'optica_force_local',
  theme: 'optica_theme',
  shortcuts: 'optica_shortcuts',
  clienteListView: 'optica_cliente_list_view',
} as const;

export async function storeGet(key: string): Promise<string | null> {
  const v = await send('store.get', [key], {});
  return typeof v === 'string' ? v : null;
}

export async function storeSet(key: string, value: string): Promise<void> {
  await send('store.set', [key, value], {});
}

export async function storeRemove(key: string): Promise<void> {
  await send('store.remove', [key], {});
}

// Reads whose failure means "the default": theme, shortcuts, list view, current staff.
export async function storeGetQuiet(key: string): Promise<string | null> {
  try {
    return await storeGet(key);
  } catch {
    return null;
  }
}

const memory: { optica?: string | null; sucursal?: string | null } = {};

export async function getActiveOpticaId(): Promise<string | null> {
  if (memory.optica !== undefined && memory.optica !== null) return memory.optica;
  memory.optica = await storeGet(KEYS.activeOptica);
  return memory.optica;
}

export function activeOpticaIdNow(): string | null {
  return memory.optica ?? null;
}

export async function setActiveOpticaId(id: string): Promise<void> {
  memory.optica = id;
  await storeSet(KEYS.activeOptica, id);
}

export async function getActiveSucursalId(): Promise<string | null> {
  if (memory.sucursal !== undefined && memory.sucursal !== null) return memory.sucursal;
  memory.sucursal = await storeGet(KEYS.activeSucursal);
  return memory.sucursal;
}

export function activeSucursalIdNow(): string | null {
  return memory.sucursal ?? null;
}

export async function setActiveSucursalId(id: string): Promise<void> {
  memory.sucursal = id;
  await storeSet(KEYS.activeSucursal, id);
}

// The shop context learns the active óptica from `getMe`; only the memory copy moves.
export function rememberActiveOpticaId(id: string | null): void {
  memory.optica = id;
}

export function forgetActiveIds(): void {
  memory.optica = undefined;
  memory.sucursal = undefined;
}
