// The whole-branch count over a fake core holding 3,000 items: the true total, the rows
// drawn a page at a time, a search (accents folded) that reaches the last item, and a
// count applied to it.
import { describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore } from '../../testing/renderApp';
import { frame, shopReady } from '../../testing/fixtures';

const items = Array.from({ length: 3000 }, (_, i) => frame(`f${i}`, `Montura ${String(i).padStart(4, '0')}`, 100, 2));
items[2999] = frame('f2999', 'Montura Ámbar 2999', 100, 2);

function count() {
  const store = memoryStore({ 'optica_current_staff:local-optica': 'local-dueno' });
  return renderApp({ ...store.handlers, ...appHandlers(), listAllItemsForCount: items, postInventarioAjustes: 1 }, '/inventario/conteo');
}

describe('count of a large branch', () => {
  it('says how many items there are, draws them a page at a time and counts the last one', async () => {
    const { fake } = count();
    await shopReady();
    expect(await screen.findByText('3.000 artículos en esta sucursal')).toBeTruthy();
    expect(document.querySelectorAll('.count-line')).toHaveLength(200);
    fireEvent.click(screen.getByRole('button', { name: 'Mostrar más · quedan 2.800' }));
    expect(document.querySelectorAll('.count-line')).toHaveLength(400);

    // The search runs over every item, the accents of the name folded.
    fireEvent.change(screen.getByLabelText('Buscar artículo'), { target: { value: 'ambar' } });
    await waitFor(() => expect(document.querySelectorAll('.count-line')).toHaveLength(1));
    expect(screen.getByText(/1 coincide/)).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Contado: Montura Ámbar 2999'), { target: { value: '5' } });
    fireEvent.click(screen.getByRole('button', { name: 'Aplicar conteo' }));
    const dialog = await screen.findByRole('dialog', { name: 'Aplicar conteo' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Aplicar' }));
    await waitFor(() => expect(fake.callsOf('postInventarioAjustes')).toHaveLength(1));
    expect(fake.callsOf('postInventarioAjustes')[0].args).toEqual([[{ itemId: 'f2999', counted: 5 }]]);
  });

  it('a search that finds nothing names the text typed', async () => {
    count();
    await shopReady();
    await screen.findByText('3.000 artículos en esta sucursal');
    fireEvent.change(screen.getByLabelText('Buscar artículo'), { target: { value: 'zzz' } });
    expect(await screen.findByText('Ningún artículo coincide con «zzz».')).toBeTruthy();
  });
});
