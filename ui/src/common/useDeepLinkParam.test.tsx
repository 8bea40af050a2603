import { describe, expect, it } from 'vitest';
import { render, screen, waitFor } from '@testing-library/react';
import { createMemoryRouter, RouterProvider, useLocation } from 'react-router';
import { useState } from 'react';
import { useDeepLinkParam } from './useDeepLinkParam';

function Screen({ read }: { read: (id: string) => Promise<{ nombre: string } | null> }) {
  const [open, setOpen] = useState<string | null>(null);
  useDeepLinkParam('item', read, (r) => setOpen(r.nombre));
  const loc = useLocation();
  return <p data-testid="where">{`${loc.pathname}${loc.search}|${open ?? ''}`}</p>;
}

function at(path: string, read: (id: string) => Promise<{ nombre: string } | null>) {
  const router = createMemoryRouter([{ path: '/catalogo', element: <Screen read={read} /> }], { initialEntries: ['/', path], initialIndex: 1 });
  render(<RouterProvider router={router} />);
  return router;
}

describe('deep-link parameter', () => {
  it('opens the record and removes only its parameter, replacing the entry', async () => {
    const router = at('/catalogo?item=i1&q=rb', async (id) => ({ nombre: `Item ${id}` }));
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/catalogo?q=rb|Item i1'));
    expect(router.state.historyAction).toBe('REPLACE');
  });
  it('only removes the parameter when the read fails', async () => {
    at('/catalogo?item=x', async () => {
      throw new Error('no');
    });
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/catalogo|'));
  });
});
