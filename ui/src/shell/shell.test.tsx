// The running application over a fake core: paths, sections, the account toggle,
// the brand menu and the acting staff in the header.
import { describe, expect, it } from 'vitest';
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore, staff } from '../testing/renderApp';
import { ensureElevated } from '../ipc/guarded';

const heading = (name: string) => screen.findByRole('heading', { level: 1, name });

describe('shell navigation', () => {
  it('redirects / to Ventas and remembers each section’s last screen', async () => {
    renderApp({ ...memoryStore().handlers, ...appHandlers() }, '/');
    await heading('Ventas');
    const tabs = screen.getByRole('navigation', { name: 'Secciones' });
    fireEvent.click(within(tabs).getByRole('button', { name: 'Stock' }));
    await heading('Inventario');
    fireEvent.click(within(screen.getByRole('navigation', { name: 'Stock' })).getByRole('link', { name: 'Catálogo' }));
    await heading('Catálogo');
    fireEvent.click(within(tabs).getByRole('button', { name: 'Atención' }));
    await heading('Ventas');
    fireEvent.click(within(tabs).getByRole('button', { name: 'Stock' }));
    await heading('Catálogo');
  });

  it('marks Stock and Inventario for /ingreso and toggles the account back to the last screen', async () => {
    renderApp({ ...memoryStore().handlers, ...appHandlers() }, '/ingreso');
    await heading('Inventario');
    expect(screen.getByRole('button', { name: 'Stock' }).getAttribute('aria-current')).toBe('true');
    expect(screen.getByRole('link', { name: 'Inventario' }).getAttribute('aria-current')).toBe('page');
    fireEvent.click(screen.getByRole('button', { name: 'Cuenta' }));
    await heading('Cuenta');
    expect(screen.queryByRole('navigation', { name: 'Secciones' })).toBeNull();
    fireEvent.keyDown(window, { key: ',', ctrlKey: true });
    await heading('Inventario');
  });

  it('names the brand button after óptica and branch and replaces an unknown stored branch', async () => {
    const store = memoryStore({ active_sucursal_id: 'gone' });
    renderApp({ ...store.handlers, ...appHandlers() });
    expect(await screen.findByRole('button', { name: 'Óptica Sol, sucursal Centro' })).toBeTruthy();
    expect(document.title).toBe('Óptica Sol');
    await waitFor(() => expect(store.data.get('active_sucursal_id')).toBe('suc-1'));
    fireEvent.click(screen.getByRole('button', { name: 'Óptica Sol, sucursal Centro' }));
    const menu = screen.getByRole('menu', { name: 'Óptica y sucursal' });
    expect(within(menu).queryByText('Óptica')).toBeNull();
    expect(within(menu).queryByText('Bloquear')).toBeNull();
    fireEvent.click(within(menu).getByRole('menuitemradio', { name: 'Miraflores' }));
    expect(await screen.findByRole('button', { name: 'Óptica Sol, sucursal Miraflores' })).toBeTruthy();
    expect(store.data.get('active_sucursal_id')).toBe('suc-2');
  });
});

describe('acting staff', () => {
  it('without PINs shows "Quién usa" until someone is chosen', async () => {
    const store = memoryStore();
    renderApp({ ...store.handlers, ...appHandlers() });
    const who = await screen.findByRole('button', { name: 'Quién usa' });
    fireEvent.click(who);
    const menu = await screen.findByRole('menu', { name: 'Quién usa' });
    fireEvent.click(await within(menu).findByRole('menuitemradio', { name: /Luis Paz/ }));
    expect(await screen.findByRole('button', { name: 'Quién usa: Luis Paz' })).toBeTruthy();
    expect(store.data.get('optica_current_staff:local-optica')).toBe('s2');
  });

  it('with PINs elevates on the fourth digit and the lock drops " · Administrando"', async () => {
    const store = memoryStore({ 'optica_current_staff:local-optica': 'local-dueno' });
    const { fake } = renderApp({
      ...store.handlers,
      ...appHandlers({ pinRequired: true, staffList: [staff('local-dueno', 'Rosa', 'dueno', 'Quispe'), staff('s2', 'Luis', 'vendedor', 'Paz')] }),
      elevate: { token: 'tok', expiresAt: '' },
      bloquear: null,
    });
    expect(await screen.findByRole('button', { name: 'Trabajador: Rosa Quispe, Administrador' })).toBeTruthy();
    let done: Promise<void> = Promise.resolve();
    act(() => {
      done = ensureElevated();
    });
    const dialog = await screen.findByRole('dialog', { name: 'PIN de dueño' });
    expect(within(dialog).queryByText('Luis Paz')).toBeNull();
    expect(within(dialog).getByRole('radio', { name: /Rosa Quispe/ }).getAttribute('aria-checked')).toBe('true');
    fireEvent.change(within(dialog).getByLabelText('PIN'), { target: { value: '1234' } });
    await act(() => done);
    expect(fake.callsOf('elevate').map((c) => c.args)).toEqual([['local-dueno', '1234']]);
    const header = await screen.findByRole('button', { name: 'Trabajador: Rosa Quispe, Administrador, administrando' });
    expect(header.textContent).toContain('Administrador · Administrando');
    fireEvent.click(header);
    fireEvent.click(within(screen.getByRole('menu', { name: 'Quién usa' })).getByRole('menuitem', { name: 'Bloquear' }));
    expect(await screen.findByRole('button', { name: 'Trabajador: Rosa Quispe, Administrador' })).toBeTruthy();
    expect(fake.callsOf('bloquear')[0].ctx).toEqual({ elevationToken: 'tok' });
  });

  it('a cancelled prompt fails with "Cancelado"', async () => {
    renderApp({ ...memoryStore().handlers, ...appHandlers({ pinRequired: true }) });
    await screen.findByRole('heading', { name: 'Ventas' });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Quién usa' })).toBeTruthy());
    let result: Promise<void> = Promise.resolve();
    act(() => {
      result = ensureElevated();
    });
    await screen.findByRole('dialog', { name: 'PIN de dueño' });
    fireEvent.keyDown(window, { key: 'Escape' });
    await expect(result).rejects.toThrow('Cancelado');
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
