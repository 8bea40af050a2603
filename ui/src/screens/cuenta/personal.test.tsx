// The staff page over a fake core: who may turn the switches, the two ways of turning
// the PIN confirmation on, the team list and its search, the person dialog's rules,
// the activation retry and the `staff` link.
import { describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore, staff } from '../../testing/renderApp';
import { FakeOperationError, type FakeHandler } from '../../ipc/fake';
import type { Staff } from '../../domain/records';
import { matchesStaffSearch } from './staffFilter';

const shopReady = () => screen.findByRole('button', { name: 'Óptica Sol, sucursal Centro' }, { timeout: 20000 });

const rosa = { ...staff('local-dueno', 'Rosa', 'dueno', 'Quispe Huamán'), has_pin: false };
const luis = { ...staff('s2', 'Luis', 'vendedor', 'Paz'), telefono: '987123456', dni: '45871236' };
const carmen = staff('s3', 'Carmen', 'optometra', 'Rojas');
const pedro = { ...staff('s4', 'Pedro', 'vendedor', 'Soto'), activo: 0 };

async function personal(opts: { current?: string; pin?: boolean; list?: Staff[]; extra?: Record<string, FakeHandler>; path?: string } = {}) {
  const store = memoryStore({ 'optica_current_staff:local-optica': opts.current ?? 'local-dueno' });
  const list = opts.list ?? [rosa, luis, carmen, pedro];
  const result = renderApp(
    {
      ...store.handlers,
      ...appHandlers({ pinRequired: opts.pin }),
      listStaff: (args: unknown[]) => ((args[0] as { includeInactive?: boolean }).includeInactive ? list : list.filter((s) => s.activo === 1)),
      ...opts.extra,
    },
    opts.path ?? '/cuenta/personal',
  );
  await shopReady();
  return result;
}

const sw = (name: string) => screen.getByRole('switch', { name });

describe('switches', () => {
  it('a salesperson sees them locked, with the explanation', async () => {
    await personal({ current: 's2' });
    expect(await screen.findByText('Solo el administrador puede cambiar estas opciones. Cambia Quién usa.')).toBeTruthy();
    for (const name of ['Permitir deshacer', 'Mostrar precio de compra', 'Confirmación con PIN']) {
      expect(sw(name).hasAttribute('disabled')).toBe(true);
    }
  });

  it('the owner without a PIN creates one in "Crear PIN de dueño", which turns PINs on without an elevation', async () => {
    const { fake } = await personal({ extra: { setOwnPin: null, setRequirePin: null, elevate: { token: 't', expiresAt: '' } } });
    await waitFor(() => expect(sw('Confirmación con PIN').hasAttribute('disabled')).toBe(false));
    fireEvent.click(sw('Confirmación con PIN'));
    const dialog = await screen.findByRole('dialog', { name: 'Crear PIN de dueño' });
    const first = within(dialog).getByLabelText('PIN de 4 dígitos');
    const second = within(dialog).getByLabelText('Repite el PIN');
    fireEvent.change(first, { target: { value: '123' } });
    fireEvent.change(second, { target: { value: '123' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar y activar' }));
    expect(within(dialog).getByRole('alert').textContent).toBe('El PIN debe tener 4 dígitos');
    fireEvent.change(first, { target: { value: '1234' } });
    fireEvent.change(second, { target: { value: '4321' } });
    fireEvent.keyDown(second, { key: 'Enter' });
    expect(within(dialog).getByRole('alert').textContent).toBe('Los PIN no coinciden');
    fireEvent.change(second, { target: { value: '1234' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar y activar' }));
    expect(await screen.findByText('Confirmación con PIN activada')).toBeTruthy();
    expect(fake.callsOf('setOwnPin')[0].args).toEqual(['1234', null]);
    expect(fake.callsOf('setRequirePin')[0].args).toEqual([true]);
    expect(fake.callsOf('elevate')).toHaveLength(0);
  });

  it('the owner with a PIN confirms it, is elevated, and the header shows " · Administrando"', async () => {
    const withPin = { ...rosa, has_pin: true };
    const { fake } = await personal({ list: [withPin, luis], extra: { setRequirePin: null, elevate: { token: 'tok', expiresAt: '' } } });
    await waitFor(() => expect(sw('Confirmación con PIN').hasAttribute('disabled')).toBe(false));
    fireEvent.click(sw('Confirmación con PIN'));
    const prompt = await screen.findByRole('dialog', { name: 'PIN de dueño' });
    expect(within(prompt).queryByText('Luis Paz')).toBeNull();
    fireEvent.change(within(prompt).getByLabelText('PIN'), { target: { value: '2468' } });
    expect(await screen.findByText('Confirmación con PIN activada')).toBeTruthy();
    expect(fake.callsOf('elevate')[0].args).toEqual(['local-dueno', '2468']);
    expect(fake.callsOf('setRequirePin')[0].ctx.elevationToken).toBe('tok');
    expect(await screen.findByText(/· Administrando/)).toBeTruthy();
  });

  it('after the PIN was stored and turning PINs on failed, pressing again only retries turning them on', async () => {
    let refuse = true;
    const { fake } = await personal({
      extra: {
        setOwnPin: null,
        setRequirePin: () => (refuse ? new FakeOperationError('ServiceError', 'No hay conexión con el servidor.') : null),
      },
    });
    await waitFor(() => expect(sw('Confirmación con PIN').hasAttribute('disabled')).toBe(false));
    fireEvent.click(sw('Confirmación con PIN'));
    const dialog = await screen.findByRole('dialog', { name: 'Crear PIN de dueño' });
    const first = within(dialog).getByLabelText('PIN de 4 dígitos');
    const second = within(dialog).getByLabelText('Repite el PIN');
    fireEvent.change(first, { target: { value: '1234' } });
    fireEvent.change(second, { target: { value: '1234' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar y activar' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('No hay conexión con el servidor.');
    refuse = false;
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar y activar' }));
    expect(await screen.findByText('Confirmación con PIN activada')).toBeTruthy();
    expect(fake.callsOf('setOwnPin').map((c) => c.args)).toEqual([['1234', null]]);
    expect(fake.callsOf('setRequirePin')).toHaveLength(2);
  });

  it('a team that cannot be read shows the failure, not "Todavía no hay personal.", and the PIN switch waits', async () => {
    await personal({ extra: { listStaff: new FakeOperationError('ServiceError', 'No hay conexión con el servidor.') } });
    const team = screen.getByRole('region', { name: 'Equipo' });
    expect((await within(team).findByRole('alert', {}, { timeout: 15000 })).textContent).toBe('No hay conexión con el servidor.');
    expect(within(team).getByRole('button', { name: 'Reintentar' })).toBeTruthy();
    expect(screen.queryByText('Todavía no hay personal.')).toBeNull();
    expect(sw('Confirmación con PIN').hasAttribute('disabled')).toBe(true);
  }, 25000);

  it('a refused change shows its message and the switch keeps the stored state', async () => {
    await personal({ extra: { setAllowUndo: new FakeOperationError('ApiError', 'Requiere PIN de dueño', 403) } });
    const undo = sw('Permitir deshacer');
    expect(undo.getAttribute('aria-checked')).toBe('true');
    fireEvent.click(undo);
    expect((await screen.findByRole('alert')).textContent).toBe('Requiere PIN de dueño');
    expect(sw('Permitir deshacer').getAttribute('aria-checked')).toBe('true');
  });
});

describe('team list', () => {
  it('shows role and state, filters by state and by the search rule', async () => {
    await personal({ pin: true, list: [{ ...rosa, has_pin: true }, luis, carmen, pedro] });
    const team = await screen.findByRole('group', { name: 'Equipo' });
    expect(within(team).getAllByRole('button').map((b) => b.textContent)).toEqual([
      'Rosa Quispe HuamánAdministrador', 'Luis PazVendedor', 'Carmen RojasOptómetra', 'Pedro SotoVendedor · Desactivada',
    ]);
    fireEvent.click(within(screen.getByRole('tablist', { name: 'Estado del personal' })).getByRole('tab', { name: 'Desactivadas' }));
    await waitFor(() => expect(within(screen.getByRole('group', { name: 'Equipo' })).getAllByRole('button')).toHaveLength(1));
    fireEvent.change(screen.getByLabelText('Buscar personal'), { target: { value: 'luis' } });
    expect(await screen.findByText('Nadie coincide.')).toBeTruthy();
  });

  it.each([
    ['987', ['s2']],
    ['4587', ['s2']],
    ['vend', ['s2', 's4']],
    ['optóm', ['s3']],
    ['paz rojas', []],
    ['carmen rojas', ['s3']],
    ['  ', ['local-dueno', 's2', 's3', 's4']],
  ])('searching "%s" finds %j', (text, ids) => {
    expect([rosa, luis, carmen, pedro].filter((s) => matchesStaffSearch(s, text)).map((s) => s.id)).toEqual(ids);
  });
});

describe('person dialog', () => {
  it('edits without sending an empty PIN; three digits disable "Guardar"', async () => {
    const { fake } = await personal({ extra: { patchStaff: (args: unknown[]) => ({ ...luis, ...(args[1] as object) }) } });
    fireEvent.click(await screen.findByRole('button', { name: /Luis Paz/ }));
    const dialog = await screen.findByRole('dialog', { name: 'Luis Paz' });
    expect(within(dialog).queryByRole('button', { name: 'Eliminar' })).toBeNull();
    expect((within(dialog).getByLabelText('Primer apellido') as HTMLInputElement).value).toBe('Paz');
    fireEvent.change(within(dialog).getByLabelText('Segundo apellido'), { target: { value: 'Rojas' } });
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Acceso' }));
    expect(within(dialog).queryByText('Rol')).toBeNull();
    expect(within(dialog).getByText('Vacío para no cambiarlo')).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText('PIN'), { target: { value: '123' } });
    expect(within(dialog).getByRole('button', { name: 'Guardar' }).hasAttribute('disabled')).toBe(true);
    fireEvent.change(within(dialog).getByLabelText('PIN'), { target: { value: '' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    expect(await screen.findByText('Persona actualizada')).toBeTruthy();
    expect(fake.callsOf('patchStaff')[0].args).toEqual(['s2', { nombre: 'Luis', apellido: 'Paz Rojas', dni: '45871236', telefono: '987 123 456', role: 'vendedor' }]);
    expect(await screen.findByRole('dialog', { name: 'Luis Paz Rojas' })).toBeTruthy();
  });

  it('a new member is a salesperson without PINs; Enter moves on to the PIN', async () => {
    const { fake } = await personal({ extra: { createStaff: (args: unknown[]) => ({ ...luis, id: 's9', ...(args[0] as object) }) } });
    fireEvent.click(await screen.findByRole('button', { name: 'Nueva persona' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nueva persona' });
    fireEvent.change(within(dialog).getByLabelText('Primer apellido'), { target: { value: 'Díaz' } });
    fireEvent.change(within(dialog).getByLabelText('Nombre'), { target: { value: 'Ana' } });
    fireEvent.keyDown(within(dialog).getByLabelText('Nombre'), { key: 'Enter' });
    expect(within(dialog).getByRole('tab', { name: 'Acceso' }).getAttribute('aria-selected')).toBe('true');
    expect(within(dialog).getByText('4 dígitos')).toBeTruthy();
    expect(within(dialog).getByRole('button', { name: 'Crear' }).hasAttribute('disabled')).toBe(true);
    fireEvent.change(within(dialog).getByLabelText('PIN'), { target: { value: '5555' } });
    fireEvent.keyDown(within(dialog).getByLabelText('PIN'), { key: 'Enter' });
    expect(await screen.findByText('Persona creada')).toBeTruthy();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(fake.callsOf('createStaff')[0].args).toEqual([{ nombre: 'Ana', apellido: 'Díaz', dni: '', telefono: '', role: 'vendedor', pin: '5555' }]);
  });

  it('the owner has neither "Activo" nor "Eliminar", and reads "Administrador" while PINs are required', async () => {
    await personal({ pin: true, list: [{ ...rosa, has_pin: true }, luis] });
    fireEvent.click(within(await screen.findByRole('group', { name: 'Equipo' })).getByRole('button', { name: /Rosa Quispe Huamán/ }));
    const dialog = await screen.findByRole('dialog', { name: 'Rosa Quispe Huamán' });
    expect(within(dialog).queryByRole('switch')).toBeNull();
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Acceso' }));
    expect(within(dialog).getByText('Administrador')).toBeTruthy();
    expect(within(dialog).queryByRole('radio')).toBeNull();
    expect(within(dialog).queryByRole('button', { name: 'Eliminar' })).toBeNull();
  });

  it('deactivation retries once after a 403 with a fresh elevation, then deletion is offered', async () => {
    let patches = 0;
    const { fake } = await personal({
      extra: {
        patchStaff: (args: unknown[]) => {
          patches += 1;
          if (patches === 1) throw new FakeOperationError('ApiError', 'Requiere PIN de dueño', 403);
          return { ...luis, activo: (args[1] as { activo: number }).activo };
        },
        deleteStaff: null,
      },
    });
    fireEvent.click(await screen.findByRole('button', { name: /Luis Paz/ }));
    const dialog = await screen.findByRole('dialog', { name: 'Luis Paz' });
    fireEvent.click(within(dialog).getByRole('switch', { name: 'Desactivar Luis Paz' }));
    const confirm = await screen.findByRole('dialog', { name: 'Desactivar persona' });
    expect(confirm.textContent).toContain('¿Desactivar a Luis Paz? No podrá registrar ventas ni movimientos.');
    fireEvent.click(within(confirm).getByRole('button', { name: 'Desactivar' }));
    expect(await screen.findByText('Persona desactivada')).toBeTruthy();
    expect(fake.callsOf('patchStaff').map((c) => c.args)).toEqual([['s2', { activo: 0 }], ['s2', { activo: 0 }]]);
    const back = await screen.findByRole('dialog', { name: 'Luis Paz' });
    expect(within(back).getByRole('switch', { name: 'Activar Luis Paz' }).getAttribute('aria-checked')).toBe('false');
    fireEvent.click(within(back).getByRole('button', { name: 'Eliminar' }));
    const del = await screen.findByRole('dialog', { name: 'Eliminar persona' });
    expect(del.textContent).toContain('¿Eliminar a Luis Paz? Dejará de aparecer en el equipo. El historial se conserva.');
    fireEvent.click(within(del).getByRole('button', { name: 'Eliminar' }));
    expect(await screen.findByText('Persona eliminada')).toBeTruthy();
    expect(fake.callsOf('deleteStaff')[0].args).toEqual(['s2']);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a refusal keeps the fields and shows in the dialog', async () => {
    await personal({ extra: { createStaff: new FakeOperationError('ApiError', 'DNI o carnet de extranjería inválido', 400) } });
    fireEvent.click(await screen.findByRole('button', { name: 'Nueva persona' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nueva persona' });
    fireEvent.change(within(dialog).getByLabelText('Nombre'), { target: { value: 'Ana' } });
    fireEvent.change(within(dialog).getByLabelText('DNI'), { target: { value: '12' } });
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Acceso' }));
    fireEvent.change(within(dialog).getByLabelText('PIN'), { target: { value: '5555' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Crear' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('DNI o carnet de extranjería inválido');
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Datos' }));
    expect((within(dialog).getByLabelText('DNI') as HTMLInputElement).value).toBe('12');
  });

  it('the staff link opens the member and leaves the address', async () => {
    await personal({ path: '/cuenta/personal?staff=s3' });
    expect(await screen.findByRole('dialog', { name: 'Carmen Rojas' })).toBeTruthy();
  });
});
