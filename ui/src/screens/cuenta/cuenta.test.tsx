// The account area over a fake core: layout and navigation, sign-out, the óptica's
// data, the branches, the activity feed and the brand menu's óptica switch.
import { afterEach, describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore, me, optica, staff, SUCURSALES } from '../../testing/renderApp';
import { FakeOperationError, type FakeHandler } from '../../ipc/fake';
import type { AuditEvent } from '../../domain/records';
import { resetAccountNotice } from './accountNotice';

afterEach(() => resetAccountNotice());

const heading = (name: string) => screen.findByRole('heading', { level: 1, name });
// The shell rebuilds the page once the branch is known; a test acts after that.
const shopReady = () => screen.findByRole('button', { name: 'Óptica Sol, sucursal Centro' }, { timeout: 20000 });

function account(path: string, extra: Record<string, FakeHandler> = {}, opts: { pin?: boolean; current?: string } = {}) {
  const store = memoryStore({ 'optica_current_staff:local-optica': opts.current ?? 'local-dueno', active_sucursal_id: 'suc-1' });
  const result = renderApp({ ...store.handlers, ...appHandlers({ pinRequired: opts.pin }), ...extra }, path);
  return { ...result, store };
}

describe('account layout', () => {
  it('lists the seven pages, marks "Cuenta" only on /cuenta, and "Volver" returns to the last screen', async () => {
    account('/clientes');
    await shopReady();
    await heading('Clientes');
    fireEvent.click(screen.getByRole('button', { name: 'Cuenta' }));
    await heading('Cuenta');
    const nav = screen.getByRole('navigation', { name: 'Ajustes' });
    expect(within(nav).getAllByRole('link').map((a) => a.textContent)).toEqual(['Cuenta', 'Personal', 'Actividad', 'Reportes', 'Óptica', 'Sucursales', 'Apariencia', 'Datos']);
    expect(within(nav).getByRole('link', { name: 'Cuenta' }).getAttribute('aria-current')).toBe('page');
    fireEvent.click(within(nav).getByRole('link', { name: 'Sucursales' }));
    await heading('Sucursales');
    expect(within(nav).getByRole('link', { name: 'Cuenta' }).getAttribute('aria-current')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Volver' }));
    await heading('Clientes');
  });

  it('shows no placeholder text on any account page', async () => {
    account('/cuenta/personal', { listAudit: [] });
    await shopReady();
    await screen.findByText('Deshacer');
    for (const name of ['Cuenta', 'Actividad', 'Óptica', 'Sucursales', 'Apariencia']) {
      fireEvent.click(within(screen.getByRole('navigation', { name: 'Ajustes' })).getByRole('link', { name }));
      await heading(name);
      expect(document.body.textContent).not.toContain('Todavía no hay nada');
    }
  });
});

describe('sign-out', () => {
  it('a cancelled owner prompt leaves the button as it was and signs nobody out', async () => {
    const { fake } = account('/cuenta', {}, { pin: true });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Cerrar sesión' }));
    await screen.findByRole('dialog', { name: 'PIN de dueño' });
    fireEvent.keyDown(window, { key: 'Escape' });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Cerrar sesión' }).getAttribute('aria-busy')).toBeNull());
    expect(fake.callsOf('logout')).toHaveLength(0);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('a refusal is shown under the session row', async () => {
    account('/cuenta', { logout: new FakeOperationError('ApiError', 'Requiere PIN de dueño', 403) }, { current: 's2' });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Cerrar sesión' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Requiere PIN de dueño');
  });
});

describe('óptica data', () => {
  const stored = { getMe: me({}, { nombre: 'Óptica Sol', email: 'sol@correo.pe', telefono: '987654321' }) };

  it('offers "Guardar" only for a real change and checks name and e-mail first', async () => {
    const { fake } = account('/cuenta/opticas', stored);
    await shopReady();
    const phone = await screen.findByLabelText('Teléfono');
    await waitFor(() => expect((phone as HTMLInputElement).value).toBe('987 654 321'));
    const save = screen.getByRole('button', { name: 'Guardar' });
    expect(save.hasAttribute('disabled')).toBe(true);
    fireEvent.change(phone, { target: { value: '98 76 54 321' } });
    fireEvent.change(screen.getByLabelText('Nombre'), { target: { value: '  Óptica Sol ' } });
    expect(save.hasAttribute('disabled')).toBe(true);

    fireEvent.change(screen.getByLabelText('Nombre'), { target: { value: '   ' } });
    fireEvent.click(save);
    expect((await screen.findByRole('alert')).textContent).toBe('El nombre de la óptica es obligatorio.');
    fireEvent.change(screen.getByLabelText('Nombre'), { target: { value: 'Óptica Luna' } });
    for (const bad of ['sol@correo', 'sol correo@x.pe', 'a@b@c.pe']) {
      fireEvent.change(screen.getByLabelText('Correo'), { target: { value: bad } });
      fireEvent.click(save);
      expect((await screen.findByRole('alert')).textContent).toBe('Revisa el correo electrónico.');
    }
    expect(fake.callsOf('setOpticaNombre')).toHaveLength(0);
  });

  it('saves the three trimmed values together and shows the notice', async () => {
    const { fake } = account('/cuenta/opticas', { ...stored, setOpticaNombre: null, setOpticaEmail: null, setOpticaTelefono: null });
    await shopReady();
    await waitFor(() => expect((screen.getByLabelText('Nombre') as HTMLInputElement).value).toBe('Óptica Sol'));
    fireEvent.change(screen.getByLabelText('Nombre'), { target: { value: ' Óptica Luna ' } });
    fireEvent.change(screen.getByLabelText('Correo'), { target: { value: '' } });
    fireEvent.change(screen.getByLabelText('Teléfono'), { target: { value: ' 01 234 5678 ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Guardar' }));
    expect((await screen.findByRole('status')).textContent).toBe('Datos guardados');
    expect(fake.callsOf('setOpticaNombre')[0].args).toEqual(['Óptica Luna']);
    expect(fake.callsOf('setOpticaEmail')[0].args).toEqual(['']);
    expect(fake.callsOf('setOpticaTelefono')[0].args).toEqual(['01 234 5678']);
  });

  it('shows a service failure with its kind', async () => {
    account('/cuenta/opticas', { ...stored, setOpticaNombre: new FakeOperationError('ApiError', 'Requiere PIN de dueño', 403), setOpticaEmail: null, setOpticaTelefono: null });
    await shopReady();
    await waitFor(() => expect((screen.getByLabelText('Nombre') as HTMLInputElement).value).toBe('Óptica Sol'));
    fireEvent.change(screen.getByLabelText('Nombre'), { target: { value: 'Óptica Luna' } });
    fireEvent.click(screen.getByRole('button', { name: 'Guardar' }));
    expect((await screen.findByRole('alert')).textContent).toBe('ApiError: Requiere PIN de dueño');
  });
});

describe('branches', () => {
  it('protects the last branch; deleting the active one makes another active and reloads the lists', async () => {
    let list = [...SUCURSALES];
    const { fake, store } = account('/cuenta/sucursales', {
      listSucursales: () => list,
      deleteSucursal: (args: unknown[]) => {
        list = list.filter((s) => s.id !== args[0]);
        return null;
      },
      resolveActiveSucursal: () => list[0],
    });
    await shopReady();
    const del = await screen.findByRole('button', { name: 'Eliminar Centro' });
    expect(screen.getByRole('button', { name: 'Eliminar Miraflores' }).hasAttribute('disabled')).toBe(false);
    fireEvent.click(del);
    const dialog = await screen.findByRole('dialog', { name: 'Eliminar sucursal' });
    expect(dialog.textContent).toContain('¿Eliminar Centro? Esta acción no se puede deshacer.');
    const historialReads = fake.callsOf('searchHistorial').length;
    fireEvent.click(within(dialog).getByRole('button', { name: 'Eliminar' }));
    expect(await screen.findByText('Sucursal eliminada: Centro')).toBeTruthy();
    expect(await screen.findByRole('button', { name: 'Óptica Sol, sucursal Miraflores' })).toBeTruthy();
    expect(store.data.get('active_sucursal_id')).toBe('suc-2');
    const last = await screen.findByRole('button', { name: 'Eliminar Miraflores' });
    expect(last.hasAttribute('disabled')).toBe(true);
    expect(last.getAttribute('title')).toBe('Debe quedar al menos una sucursal');
    expect(fake.callsOf('resolveActiveSucursal')).toHaveLength(1);
    // The sales list was kept by the cache; it is read again under the new branch.
    fireEvent.click(screen.getByRole('button', { name: 'Volver' }));
    await heading('Ventas');
    await waitFor(() => expect(fake.callsOf('searchHistorial').length).toBeGreaterThan(historialReads));
  });

  it('the editor refuses an empty or unchanged name and a new branch becomes the active one', async () => {
    let list = [...SUCURSALES];
    const created = { id: 'suc-3', nombre: 'Surco', created_at: '2026-03-10T15:00:00.000Z', activo: 1 };
    const { fake, store } = account('/cuenta/sucursales', {
      listSucursales: () => list,
      updateSucursal: (args: unknown[]) => ({ ...SUCURSALES[0], nombre: args[1] }),
      createSucursal: () => {
        list = [...list, created];
        return created;
      },
    });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Editar Centro' }));
    let dialog = await screen.findByRole('dialog', { name: 'Editar sucursal' });
    const save = within(dialog).getByRole('button', { name: 'Guardar' });
    expect(save.hasAttribute('disabled')).toBe(true);
    fireEvent.change(within(dialog).getByLabelText('Nombre del local'), { target: { value: ' Centro ' } });
    expect(save.hasAttribute('disabled')).toBe(true);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancelar' }));

    fireEvent.click(screen.getByRole('button', { name: 'Nueva sucursal' }));
    dialog = await screen.findByRole('dialog', { name: 'Nueva sucursal' });
    expect(within(dialog).getByRole('button', { name: 'Crear sucursal' }).hasAttribute('disabled')).toBe(true);
    fireEvent.change(within(dialog).getByLabelText('Nombre del local'), { target: { value: '  Surco ' } });
    fireEvent.keyDown(within(dialog).getByLabelText('Nombre del local'), { key: 'Enter' });
    expect(await screen.findByText('Sucursal creada')).toBeTruthy();
    expect(fake.callsOf('createSucursal')[0].args).toEqual(['Surco']);
    await waitFor(() => expect(store.data.get('active_sucursal_id')).toBe('suc-3'));
    expect(await screen.findByRole('button', { name: 'Óptica Sol, sucursal Surco' })).toBeTruthy();
  });
});

describe('new branch after a lost answer', () => {
  it('"Crear sucursal" pressed again repeats the same action, so the service cannot create it twice', async () => {
    let answers = 0;
    const created = { id: 'suc-3', nombre: 'Surco', created_at: '2026-03-10T15:00:00.000Z', activo: 1 };
    const { fake } = account('/cuenta/sucursales', {
      listSucursales: () => (answers > 1 ? [...SUCURSALES, created] : SUCURSALES),
      createSucursal: () => {
        answers += 1;
        return answers === 1 ? new FakeOperationError('ServiceError', 'No hay conexión con el servidor.') : created;
      },
    });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Nueva sucursal' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nueva sucursal' });
    fireEvent.change(within(dialog).getByLabelText('Nombre del local'), { target: { value: 'Surco' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Crear sucursal' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('No hay conexión con el servidor.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Crear sucursal' }));
    expect(await screen.findByText('Sucursal creada')).toBeTruthy();
    const keys = fake.callsOf('createSucursal').map((c) => c.ctx.idempotencyKey);
    expect(keys[0]).toMatch(/^[0-9a-f]{32}:[0-9a-f]{14}$/);
    expect(keys[1]).toBe(keys[0]);
  });
});

function event(id: string, at: string, fields: Partial<AuditEvent>): AuditEvent {
  return {
    id, at, actor_id: 'local-dueno', actor_nombre: 'Rosa Quispe', action: 'create', entity_type: 'staff', entity_id: null,
    medio: null, monto: null, subject_nombre: null, subject_codigo: null, gafa_id: null, cliente_id: null, item_id: null, ...fields,
  };
}

describe('activity', () => {
  it('a cancelled owner prompt leaves only "Cancelado"', async () => {
    const { fake } = account('/cuenta/actividad', { listAudit: [] }, { pin: true });
    await screen.findByRole('dialog', { name: 'PIN de dueño' });
    expect(screen.getByText('Cargando actividad…')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect((await screen.findByRole('alert')).textContent).toBe('Cancelado');
    expect(screen.queryByLabelText('Buscar actividad')).toBeNull();
    expect(fake.callsOf('listAudit')).toHaveLength(0);
  });

  it('asks with the filters, hides PIN events, groups by day and links to the record', async () => {
    const now = new Date();
    const today = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 10, 5).toISOString();
    const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1, 9, 0).toISOString();
    const rows = [
      event('e1', today, { entity_id: 's2', subject_nombre: 'Luis Paz' }),
      event('e2', today, { action: 'pin_failed', entity_id: 's2', actor_nombre: 'Luis Paz' }),
      event('e3', yesterday, { entity_type: 'cobro', action: 'create', entity_id: 'c1', gafa_id: 'g 1', medio: 'yape', monto: 150, subject_nombre: 'Ana Díaz' }),
    ];
    const { fake } = account('/cuenta/actividad', { listAudit: rows, searchHistorial: [], getGafa: null });
    const hoy = await screen.findByRole('region', { name: 'Hoy' });
    expect(within(hoy).getAllByRole('button').map((b) => b.textContent)).toEqual(['Rosa Quispe · Agregó personal10:05 · Luis Paz']);
    expect(screen.queryByText(/PIN incorrecto/)).toBeNull();
    const ayer = screen.getByRole('region', { name: 'Ayer' });
    expect(ayer.textContent).toContain('09:00 · Yape S/ 150.00 · Ana Díaz');
    expect(fake.callsOf('listAudit')[0].args).toEqual([{ limit: 150 }]);

    fireEvent.click(within(screen.getByRole('tablist', { name: 'Tipo de evento' })).getByRole('tab', { name: 'Personal' }));
    await waitFor(() => expect(fake.callsOf('listAudit').at(-1)?.args).toEqual([{ limit: 150, kind: 'personal' }]));
    await waitFor(() => expect(screen.queryByText(/Cobró/)).toBeNull());

    fireEvent.click(within(screen.getByRole('region', { name: 'Hoy' })).getByRole('button'));
    await heading('Personal');
  });

  it('says why the list is empty', async () => {
    account('/cuenta/actividad', { listAudit: [] });
    expect(await screen.findByText('Todavía no hay actividad de la tienda.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Buscar actividad'), { target: { value: '   ' } });
    const chips = screen.getByRole('tablist', { name: 'Tipo de evento' });
    fireEvent.click(within(chips).getByRole('tab', { name: 'Sesión' }));
    expect(await screen.findByText('Sin inicios de sesión del dueño.')).toBeTruthy();
    fireEvent.click(within(chips).getByRole('tab', { name: 'Stock' }));
    expect(await screen.findByText('Sin eventos de este tipo.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Mes'), { target: { value: '3' } });
    fireEvent.change(screen.getByLabelText('Año'), { target: { value: String(new Date().getFullYear()) } });
    expect(await screen.findByText('Sin actividad en este periodo.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Buscar actividad'), { target: { value: 'zz' } });
    expect(await screen.findByText('Nada coincide con «zz».')).toBeTruthy();
  });
});

describe('brand menu', () => {
  it('a failed óptica switch shows its message and keeps the menu open', async () => {
    const two = me({ opticas: [optica(), optica({ id: 'op-2', nombre: 'Óptica Luna' })] });
    account('/ventas', { getMe: two, selectOptica: new FakeOperationError('ApiError', 'Sin acceso a esta óptica', 403), listStaff: [staff('local-dueno', 'Rosa', 'dueno')] });
    fireEvent.click(await screen.findByRole('button', { name: 'Óptica Sol, sucursal Centro' }));
    const menu = screen.getByRole('menu', { name: 'Óptica y sucursal' });
    fireEvent.click(within(menu).getByRole('menuitemradio', { name: 'Óptica Luna' }));
    expect((await within(menu).findByRole('alert')).textContent).toBe('Sin acceso a esta óptica');
    expect(screen.getByRole('menu', { name: 'Óptica y sucursal' })).toBeTruthy();
  });
});
