// Renders the real page root (theme, shortcuts, start-up switch and, in the `app`
// state, cache, shop context, acting staff and router) over a fake operation client.
import { render } from '@testing-library/react';
import { AppRoot } from '../shell/AppRoot';
import { installFakeClient, type FakeHandler } from '../ipc/fake';
import type { Me, Optica, Staff, Sucursal } from '../domain/records';
import { preloadScreens } from '../shell/lazyScreen';

// Screens are chunks fetched when first shown; the tests load them all up front so each
// screen renders in the same turn as it did before the split.
await preloadScreens();

export function optica(overrides: Partial<Optica> = {}): Optica {
  return {
    id: 'local-optica', nombre: 'Óptica Sol', email: '', telefono: '', created_at: '', activo: 1,
    allow_undo: 1, allow_anular_cobro: 1, allow_precio_compra: 0, require_pin: 0, ...overrides,
  };
}

export function me(overrides: Partial<Me> = {}, opt: Partial<Optica> = {}): Me {
  return {
    user: { id: 'local-user', email: 'local', nombre: 'Óptica Sol' },
    client: { id: 'local-client', nombre: 'Óptica Sol' },
    opticas: [optica(opt)],
    activeOpticaId: 'local-optica',
    needsPinSetup: false,
    elevated: true,
    capabilities: [],
    ...overrides,
  };
}

export function staff(id: string, nombre: string, role: Staff['role'], apellido = ''): Staff {
  return { id, nombre, apellido, dni: null, telefono: null, role, activo: 1, eliminado: 0, user_id: null, has_pin: true, created_at: '' };
}

export const SUCURSALES: Sucursal[] = [
  { id: 'suc-1', nombre: 'Centro', created_at: '', activo: 1 },
  { id: 'suc-2', nombre: 'Miraflores', created_at: '', activo: 1 },
];

// A store in memory behind store.get / store.set / store.remove.
export function memoryStore(initial: Record<string, string> = {}): { data: Map<string, string>; handlers: Record<string, FakeHandler> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    handlers: {
      'store.get': (args: unknown[]) => data.get(args[0] as string) ?? null,
      'store.set': (args: unknown[]) => {
        data.set(args[0] as string, args[1] as string);
        return null;
      },
      'store.remove': (args: unknown[]) => {
        data.delete(args[0] as string);
        return null;
      },
    },
  };
}

export function appHandlers(opts: { pinRequired?: boolean; staffList?: Staff[] } = {}): Record<string, FakeHandler> {
  return {
    'boot.decide': { kind: 'app', requirePin: !!opts.pinRequired },
    getMe: me({}, { require_pin: opts.pinRequired ? 1 : 0 }),
    listSucursales: SUCURSALES,
    listStaff: opts.staffList ?? [staff('local-dueno', 'Rosa', 'dueno', 'Quispe'), staff('s2', 'Luis', 'vendedor', 'Paz')],
    // The working screens' lists, empty: shell tests look at the frame around them.
    searchHistorial: [],
    searchClientes: [],
    searchItems: [],
    listMovements: [],
    listCategories: [],
    listProveedores: [],
    listMarcas: [],
  };
}

export function renderApp(handlers: Record<string, FakeHandler>, initialPath = '/ventas') {
  const fake = installFakeClient(handlers);
  const utils = render(<AppRoot theme="liso" shortcuts={{}} initialPath={initialPath} />);
  return { fake, ...utils };
}
