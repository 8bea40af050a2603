// The "Datos" page over a fake core: the last copy and "Copia de seguridad ahora", an
// export that follows the chosen days and hands the file over, and the catalog import
// whose review lists the rows with errors before anything is written.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore } from '../../testing/renderApp';
import { FakeOperationError, type FakeHandler } from '../../ipc/fake';
import { shopReady } from '../../testing/fixtures';
import { decodeSpreadsheetText } from '../../common/download';
import { monthDays } from '../../common/ExportButton';

const status = {
  carpeta: '/home/rosa/.config/pe.zelmora.optica/copias',
  ultima: { nombre: 'optica-2026-03-10-090000.db', fecha: '2026-03-10T14:00:00.000Z', bytes: 204800 },
  copias: [{ nombre: 'optica-2026-03-10-090000.db', fecha: '2026-03-10T14:00:00.000Z', bytes: 204800 }],
};

let saved: Blob[] = [];
beforeEach(() => {
  saved = [];
  URL.createObjectURL = vi.fn((b: Blob) => {
    saved.push(b);
    return 'blob:test';
  }) as typeof URL.createObjectURL;
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => vi.restoreAllMocks());

function datos(extra: Record<string, FakeHandler> = {}) {
  const store = memoryStore({ 'optica_current_staff:local-optica': 'local-dueno' });
  return renderApp({ ...store.handlers, ...appHandlers(), getBackupStatus: status, ...extra }, '/cuenta/datos');
}

describe('datos page', () => {
  it('shows the last copy, takes one now and reads the list again', async () => {
    let reads = 0;
    const { fake } = datos({
      getBackupStatus: () => (++reads === 1 ? { ...status, ultima: null, copias: [] } : status),
      createBackup: status.ultima,
    });
    await shopReady();
    expect(await screen.findByText('Todavía no hay copias')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Copia de seguridad ahora' }));
    expect(await screen.findByText(/^Última copia:/)).toBeTruthy();
    expect(await screen.findByText('Copia de seguridad guardada')).toBeTruthy();
    expect(fake.callsOf('createBackup')).toHaveLength(1);
    expect(screen.getByRole('list', { name: 'Copias guardadas' })).toBeTruthy();
    fake.assertNoUnexpected();
  });

  it('exports the chosen days and hands the file over', async () => {
    const { fake } = datos({ exportCsv: { nombre: 'ventas-2026-03-01-a-2026-03-31.csv', contenido: '\ufeffFecha\r\n', filas: 12 } });
    await shopReady();
    fireEvent.change(await screen.findByLabelText('Desde'), { target: { value: '2026-03-01' } });
    fireEvent.change(screen.getByLabelText('Hasta'), { target: { value: '2026-03-31' } });
    fireEvent.click(screen.getByRole('button', { name: 'Ventas' }));
    expect(await screen.findByText('Descargado: ventas-2026-03-01-a-2026-03-31.csv (12 filas)')).toBeTruthy();
    expect(fake.callsOf('exportCsv')[0].args).toEqual(['ventas', { desde: '2026-03-01', hasta: '2026-03-31' }]);
    expect(saved).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Stock por sucursal' }));
    await waitFor(() => expect(fake.callsOf('exportCsv')).toHaveLength(2));
    expect(fake.callsOf('exportCsv')[1].args).toEqual(['stock', {}]);
  });

  it('reviews the catalog file row by row, then imports the valid rows', async () => {
    const preview = {
      total: 3, nuevos: 1, actualizados: 1, conErrores: 1, marcasNuevas: ['Zeiss'], columnas: [], ignoradas: ['Stock'],
      erroresArchivo: [],
      filas: [
        { fila: 2, estado: 'nuevo', errores: [], codigo: 'A1', nombre: 'Montura A', categoria: 'Montura', marca: 'Zeiss', precio: 120 },
        { fila: 3, estado: 'error', errores: ['Falta el precio'], codigo: 'A2', nombre: 'Montura B', categoria: 'Montura', marca: '', precio: 0 },
        { fila: 4, estado: 'actualiza', errores: [], codigo: 'A3', nombre: 'Montura C', categoria: 'Montura', marca: '', precio: 90 },
      ],
    };
    const { fake } = datos({
      previewCatalogImport: preview,
      importCatalogCsv: { creados: 1, actualizados: 1, omitidos: 1, marcasNuevas: ['Zeiss'] },
    });
    await shopReady();
    const input = (await screen.findByLabelText('Archivo CSV del catálogo')) as HTMLInputElement;
    const csv = 'codigo;nombre;categoria;precio\nA1;Montura A;Montura;120\nA2;Montura B;Montura;\nA3;Montura C;Montura;90\n';
    fireEvent.change(input, { target: { files: [new File([csv], 'proveedor.csv', { type: 'text/csv' })] } });
    const dialog = await screen.findByRole('dialog', { name: 'Importar catálogo' });
    expect(await within(dialog).findByText(/Falta el precio/)).toBeTruthy();
    const rows = within(dialog).getAllByRole('row');
    expect(rows[1].className).toBe('is-error');  // errors first
    expect(fake.callsOf('previewCatalogImport')[0].args).toEqual([csv]);
    expect(fake.callsOf('importCatalogCsv')).toHaveLength(0);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Importar 2 artículos' }));
    expect(await within(dialog).findByText('Importados: 1 nuevos, 1 actualizados, 1 filas con errores omitidas, 1 marcas nuevas.')).toBeTruthy();
    expect(fake.callsOf('importCatalogCsv')[0].args).toEqual([csv]);
  });
});

describe('datos notices and checks', () => {
  it('"Desde" after "Hasta" is told and exports nothing; a failed export stays as an error line; one notice at a time', async () => {
    let fail = true;
    const { fake } = datos({
      createBackup: status.ultima,
      exportCsv: () => (fail ? new FakeOperationError('ServiceError', 'No se pudo escribir el archivo.') : { nombre: 'clientes.csv', contenido: 'x', filas: 2 }),
    });
    await shopReady();
    fireEvent.change(await screen.findByLabelText('Desde'), { target: { value: '2026-03-31' } });
    fireEvent.change(screen.getByLabelText('Hasta'), { target: { value: '2026-03-01' } });
    expect(screen.getByText('«Desde» no puede ser posterior a «Hasta».')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Ventas' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Clientes' }));
    expect((await screen.findByText('No se pudo escribir el archivo.')).getAttribute('role')).toBe('alert');
    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'Copia de seguridad ahora' }));
    expect(await screen.findByText('Copia de seguridad guardada')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Clientes' }));
    expect(await screen.findByText('Descargado: clientes.csv (2 filas)')).toBeTruthy();
    expect(screen.queryByText('Copia de seguridad guardada')).toBeNull();
    expect(screen.queryByText('No se pudo escribir el archivo.')).toBeNull();
    expect(fake.callsOf('exportCsv').every((c) => c.args[0] === 'clientes')).toBe(true);
  });

  it('the catalog import with PINs asks for the PIN once, for the review and the import', async () => {
    const preview = {
      total: 1, nuevos: 1, actualizados: 0, conErrores: 0, marcasNuevas: [], columnas: [], ignoradas: [], erroresArchivo: [],
      filas: [{ fila: 2, estado: 'nuevo', errores: [], codigo: 'A1', nombre: 'Montura A', categoria: 'Montura', marca: '', precio: 120 }],
    };
    const store = memoryStore({ 'optica_current_staff:local-optica': 'local-dueno' });
    const { fake } = renderApp({
      ...store.handlers, ...appHandlers({ pinRequired: true }), getBackupStatus: status, elevate: { token: 'tok', expiresAt: '' },
      previewCatalogImport: preview, importCatalogCsv: { creados: 1, actualizados: 0, omitidos: 0, marcasNuevas: [] },
    }, '/cuenta/datos');
    fireEvent.change(within(await screen.findByRole('dialog', { name: 'PIN de dueño' })).getByLabelText('PIN'), { target: { value: '1234' } });
    const input = (await screen.findByLabelText('Archivo CSV del catálogo')) as HTMLInputElement;
    const csv = 'codigo;nombre;categoria;precio\nA1;Montura A;Montura;120\n';
    fireEvent.change(input, { target: { files: [new File([csv], 'lista.csv', { type: 'text/csv' })] } });
    fireEvent.change(within(await screen.findByRole('dialog', { name: 'Confirmación' })).getByLabelText('PIN'), { target: { value: '1234' } });
    const dialog = await screen.findByRole('dialog', { name: 'Importar catálogo' });
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Importar 1 artículo' }));
    expect(await within(dialog).findByText('Importados: 1 nuevos, 0 actualizados.')).toBeTruthy();
    expect(screen.queryByRole('dialog', { name: 'Confirmación' })).toBeNull();
    expect(fake.callsOf('importCatalogCsv')[0].ctx).toMatchObject({ actorId: 'local-dueno', actorPin: '1234' });
  });
});

describe('file helpers', () => {
  it('reads UTF-8, and Windows-1252 when the bytes are not UTF-8', () => {
    expect(decodeSpreadsheetText(new TextEncoder().encode('Óptica;Línea').buffer as ArrayBuffer)).toBe('Óptica;Línea');
    const latin = new Uint8Array([0xd3, 0x70, 0x74, 0x69, 0x63, 0x61, 0x3b, 0x80]);
    expect(decodeSpreadsheetText(latin.buffer)).toBe('Óptica;€');
  });
  it('a chosen month gives its first and last day', () => {
    expect(monthDays('2026', '2')).toEqual({ desde: '2026-02-01', hasta: '2026-02-28' });
    expect(monthDays('2024', '12')).toEqual({ desde: '2024-12-01', hasta: '2024-12-31' });
    expect(monthDays('', '3')).toEqual({});
  });
});
