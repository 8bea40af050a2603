// The catalog over a fake core: a frame named by its model with a brand typed in lower
// case that exists, the footer and keyboard highlight, and the default categories that
// cannot be deleted.
import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore, me } from '../../testing/renderApp';
import { ensureElevated } from '../../ipc/guarded';
import { dropElevation } from '../../ipc/actor';
import { FakeOperationError, type FakeHandler } from '../../ipc/fake';
import type { Category, Item } from '../../domain/records';
import { frame, shopReady } from '../../testing/fixtures';

// Pages of 10 rows here: the paging is the same, and jsdom draws a thousand rows slowly.
vi.mock('../../common/ShowMore', async (original) => ({ ...(await original<typeof import('../../common/ShowMore')>()), LIST_PAGE: 10 }));

const cat = (id: string, nombre: string, codigo: string, plantilla: string): Category => ({ id, nombre, codigo, plantilla, activo: 1, created_at: '' });
const CATEGORIES = [cat('cat-funda', 'Fundas', 'funda', 'generico'), cat('cat-montura', 'Monturas', 'montura', 'montura'), cat('c9', 'Cordones', 'cordones', 'generico')];
const aviador = frame('f1', 'Aviador', 250, 0, { attrs: { modelo: 'Aviador', marca: 'Ray-Ban' }, precio_compra: 90 });
const estuche = frame('f2', 'Estuche', 20, 0, { plantilla: 'generico', category_id: 'cat-funda' });

function catalog(extra: Record<string, FakeHandler> = {}) {
  const store = memoryStore({ 'optica_current_staff:local-optica': 'local-dueno' });
  return renderApp({
    ...store.handlers, ...appHandlers(), listCategories: CATEGORIES, listMarcas: [{ id: 'm1', nombre: 'Ray-Ban', activo: 1, created_at: '' }],
    searchItems: [aviador, estuche], ...extra,
  }, '/catalogo');
}

describe('a catalog longer than a page', () => {
  it('says the true total and reads only the next page on "Mostrar más"; a search goes to the core', async () => {
    const all = Array.from({ length: 30 }, (_, i) => frame(`f${i}`, `Montura ${String(i).padStart(4, '0')}`, 100, 0));
    let returned = 0;
    const { fake } = catalog({
      searchItems: (args: unknown[]) => {
        const o = args[0] as { q?: string; limit: number; after?: string };
        const hits = o.q ? all.filter((it) => it.nombre.includes(o.q as string)) : all;
        const from = o.after ? hits.findIndex((it) => it.id === o.after) + 1 : 0;
        const rows = hits.slice(from, from + o.limit);
        returned += rows.length;
        return rows;
      },
      countItems: 30,
    });
    await shopReady();
    expect(await screen.findByText('30 artículos totales')).toBeTruthy();
    expect(fake.callsOf('searchItems')[0].args[0]).toMatchObject({ limit: 10 });
    expect(fake.callsOf('countItems')[0].args[0]).not.toHaveProperty('limit');
    expect(document.querySelectorAll('.catalog-list .item-row')).toHaveLength(10);
    const before = returned;
    fireEvent.click(screen.getByRole('button', { name: 'Mostrar más · quedan 20' }));
    await waitFor(() => expect(document.querySelectorAll('.catalog-list .item-row')).toHaveLength(20));
    expect(fake.callsOf('searchItems').at(-1)?.args[0]).toMatchObject({ limit: 10, after: 'f9' });
    fireEvent.click(screen.getByRole('button', { name: 'Mostrar más · quedan 10' }));
    await waitFor(() => expect(document.querySelectorAll('.catalog-list .item-row')).toHaveLength(30));
    expect(fake.callsOf('searchItems').at(-1)?.args[0]).toMatchObject({ limit: 10, after: 'f19' });
    expect(returned - before).toBe(20);  // each later item read once, the first page not again
    expect(screen.queryByRole('button', { name: /^Mostrar más/ })).toBeNull();

    // A search starts again at one page and finds the last item; a short answer needs no count.
    const counted = fake.callsOf('countItems').length;
    fireEvent.change(screen.getByLabelText('Buscar'), { target: { value: '0029' } });
    await waitFor(() => expect(document.querySelectorAll('.catalog-list .item-row')).toHaveLength(1));
    expect(fake.callsOf('searchItems').at(-1)?.args[0]).toMatchObject({ q: '0029', limit: 10 });
    expect(await screen.findByText('1 artículo total')).toBeTruthy();
    expect(fake.callsOf('countItems')).toHaveLength(counted);
  });
});

describe('catalog', () => {
  it('a frame is named by its model and a lower-case brand reuses the listed one', async () => {
    const { fake } = catalog({ createItem: (args: unknown[]) => ({ ...aviador, id: 'f9', ...(args[0] as Partial<Item>) }) });
    await shopReady();
    expect(await screen.findByText('2 artículos totales')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Nuevo' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nuevo artículo' });
    fireEvent.change(within(dialog).getByLabelText('Categoría'), { target: { value: 'cat-montura' } });
    expect(within(dialog).queryByLabelText('Nombre')).toBeNull();
    expect(within(dialog).queryByLabelText('Precio de compra (S/)')).toBeNull();
    const crear = within(dialog).getByRole('button', { name: 'Crear artículo' }) as HTMLButtonElement;
    expect(crear.disabled).toBe(true);
    fireEvent.change(within(dialog).getByLabelText('Precio (S/)'), { target: { value: '199.9' } });
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Atributos' }));
    fireEvent.change(within(dialog).getByLabelText('Modelo'), { target: { value: ' 2140 ' } });
    fireEvent.change(within(dialog).getByLabelText('O marca nueva'), { target: { value: 'ray-ban' } });
    expect(within(dialog).getByText('En el catálogo: 2140 — Ray-Ban')).toBeTruthy();
    expect(crear.disabled).toBe(false);
    fireEvent.click(crear);
    expect(await screen.findByText('Artículo creado: 2140')).toBeTruthy();
    expect(fake.callsOf('createMarca')).toEqual([]);
    expect(fake.callsOf('createItem')[0].args[0]).toEqual({
      category_id: 'cat-montura', codigo: null, nombre: '2140', precio: 199.9, stock_minimo: 0, activo: 1,
      attrs: { marca: 'Ray-Ban', modelo: '2140', color: '', calibre: '', linea: '', material: '' },
    });
  });

  it('Down, Down, Up and Enter open the highlighted item; saving keeps the unseen purchase price', async () => {
    const { fake } = catalog({ updateItem: (args: unknown[]) => ({ ...estuche, ...(args[1] as Partial<Item>) }) });
    await shopReady();
    const search = await screen.findByLabelText('Buscar');
    await screen.findByText('Aviador');
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp']) fireEvent.keyDown(search, { key });
    const rows = screen.getAllByRole('button').filter((b) => b.classList.contains('item-row'));
    expect(rows.map((r) => r.classList.contains('is-selected'))).toEqual([true, false]);
    fireEvent.keyDown(search, { key: 'Enter' });
    const dialog = await screen.findByRole('dialog', { name: 'Editar artículo' });
    // The first row, a frame: no name field, its category chosen.
    expect((within(dialog).getByLabelText('Categoría') as HTMLSelectElement).value).toBe('cat-montura');
    expect(within(dialog).queryByLabelText('Nombre')).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancelar' }));
    fireEvent.click(screen.getByRole('button', { name: 'Editar Estuche' }));
    const d2 = await screen.findByRole('dialog', { name: 'Editar artículo' });
    fireEvent.click(within(d2).getByRole('button', { name: 'Guardar cambios' }));
    expect(await screen.findByText('Artículo actualizado: Estuche')).toBeTruthy();
    expect(fake.callsOf('updateItem')[0].args[1]).not.toHaveProperty('precio_compra');
  });

  it('with the editor open, N and / do nothing, whatever has the focus', async () => {
    catalog();
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Editar Estuche' }));
    const dialog = await screen.findByRole('dialog', { name: 'Editar artículo' });
    fireEvent.change(within(dialog).getByLabelText('Código'), { target: { value: 'E-1' } });
    const tab = within(dialog).getByRole('tab', { name: 'Atributos' });
    tab.focus();
    fireEvent.keyDown(tab, { key: 'n' });
    fireEvent.keyDown(tab, { key: '/' });
    expect(screen.getByRole('dialog', { name: 'Editar artículo' })).toBeTruthy();
    expect(screen.queryByRole('dialog', { name: 'Nuevo artículo' })).toBeNull();
    expect(document.activeElement).toBe(tab);
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Datos' }));
    expect((within(dialog).getByLabelText('Código') as HTMLInputElement).value).toBe('E-1');
  });

  it('default categories cannot be deleted; a refused deletion stays readable', async () => {
    catalog({ deleteCategory: new FakeOperationError('ServiceError', 'Hay 1 artículo en esta categoría. Cámbialo a otra categoría primero.') });
    await shopReady();
    fireEvent.click(screen.getByRole('tab', { name: 'Categorías' }));
    const blocked = (await screen.findByRole('button', { name: 'Eliminar Fundas' })) as HTMLButtonElement;
    expect(blocked.disabled).toBe(true);
    expect(blocked.title).toBe('Las categorías predeterminadas no se pueden eliminar');
    fireEvent.click(screen.getByRole('button', { name: 'Editar Monturas' }));
    const editor = await screen.findByRole('dialog', { name: 'Editar categoría' });
    expect(within(editor).queryByLabelText('Plantilla de campos')).toBeNull();
    expect((within(editor).getByLabelText('Código') as HTMLInputElement).readOnly).toBe(true);
    fireEvent.click(within(editor).getByRole('button', { name: 'Cancelar' }));
    fireEvent.click(screen.getByRole('button', { name: 'Eliminar Cordones' }));
    const confirm = await screen.findByRole('dialog', { name: 'Eliminar categoría' });
    expect(confirm.textContent).toContain('¿Eliminar Cordones? Se oculta del catálogo.');
    fireEvent.click(within(confirm).getByRole('button', { name: 'Eliminar' }));
    expect((await within(confirm).findByRole('alert')).textContent).toBe('Hay 1 artículo en esta categoría. Cámbialo a otra categoría primero.');
    fireEvent.click(within(confirm).getByRole('button', { name: 'Cancelar' }));
    fireEvent.change(screen.getByLabelText('Buscar categoría'), { target: { value: 'calibre' } });
    await waitFor(() => expect(screen.queryByText('Cordones')).toBeNull());
    expect(screen.getByText('Monturas')).toBeTruthy();
  });
});

describe('purchase price', () => {
  const withPrices = (extra: Record<string, FakeHandler> = {}) => {
    const store = memoryStore({ 'optica_current_staff:local-optica': 'local-dueno' });
    return renderApp({
      ...store.handlers, ...appHandlers({ pinRequired: true }),
      getMe: me({}, { require_pin: 1, allow_precio_compra: 1 }),
      listCategories: CATEGORIES, listMarcas: [], elevate: { token: 'tok', expiresAt: '' },
      updateItem: (args: unknown[]) => ({ ...aviador, ...(args[1] as Partial<Item>) }),
      ...extra,
    }, '/catalogo');
  };

  it('a list read before the owner window opened is read again, and the stored price is shown', async () => {
    // The core leaves out purchase prices unless the call carries the owner window.
    const { fake } = withPrices({
      searchItems: (_a: unknown[], ctx: { elevationToken?: string }) => {
        if (ctx.elevationToken) return [aviador];
        const { precio_compra: _hidden, ...rest } = aviador;
        return [rest];
      },
    });
    await shopReady();
    await screen.findByText('Aviador');
    let done: Promise<void> = Promise.resolve();
    act(() => {
      done = ensureElevated();
    });
    fireEvent.change(within(await screen.findByRole('dialog', { name: 'PIN de dueño' })).getByLabelText('PIN'), { target: { value: '1234' } });
    await act(() => done);
    await waitFor(() => expect(fake.callsOf('searchItems').some((c) => c.ctx.elevationToken === 'tok')).toBe(true));
    fireEvent.click(await screen.findByRole('button', { name: 'Editar Aviador' }));
    const dialog = await screen.findByRole('dialog', { name: 'Editar artículo' });
    await waitFor(() => expect((within(dialog).getByLabelText('Precio de compra (S/)') as HTMLInputElement).value).toBe('90'));
  });

  it('an unknown price shows empty and is not sent; a price typed before the window closed is saved under the owner PIN', async () => {
    const unknown = { ...aviador, id: 'f3', nombre: 'Sin precio', attrs: { modelo: 'Sin precio' }, precio_compra: undefined };
    const { fake } = withPrices({ searchItems: [unknown] });
    await shopReady();
    let done: Promise<void> = Promise.resolve();
    act(() => {
      done = ensureElevated();
    });
    fireEvent.change(within(await screen.findByRole('dialog', { name: 'PIN de dueño' })).getByLabelText('PIN'), { target: { value: '1234' } });
    await act(() => done);
    fireEvent.click(await screen.findByRole('button', { name: 'Editar Sin precio' }));
    let dialog = await screen.findByRole('dialog', { name: 'Editar artículo' });
    expect((within(dialog).getByLabelText('Precio de compra (S/)') as HTMLInputElement).value).toBe('');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar cambios' }));
    fireEvent.change(within(await screen.findByRole('dialog', { name: 'Confirmación' })).getByLabelText('PIN'), { target: { value: '1234' } });
    expect(await screen.findByText(/Artículo actualizado/)).toBeTruthy();
    expect(fake.callsOf('updateItem')[0].args[1]).not.toHaveProperty('precio_compra');

    fireEvent.click(await screen.findByRole('button', { name: 'Editar Sin precio' }));
    dialog = await screen.findByRole('dialog', { name: 'Editar artículo' });
    fireEvent.change(within(dialog).getByLabelText('Precio de compra (S/)'), { target: { value: '75.5' } });
    // The five minutes end with the editor open: the typed price stays on screen.
    act(() => dropElevation());
    expect((within(dialog).getByLabelText('Precio de compra (S/)') as HTMLInputElement).value).toBe('75.5');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar cambios' }));
    const prompt = await screen.findByRole('dialog', { name: 'PIN de dueño' });
    fireEvent.change(within(prompt).getByLabelText('PIN'), { target: { value: '1234' } });
    await waitFor(() => expect(fake.callsOf('updateItem')).toHaveLength(2));
    expect(fake.callsOf('updateItem')[1].args[1]).toMatchObject({ precio_compra: 75.5 });
    expect(fake.callsOf('updateItem')[1].ctx.elevationToken).toBe('tok');
  });
});
