// Shared elements as a person meets them: names, roles and what each press does.
import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { Dialog } from './Dialog';
import { StockBadge } from './StockBadge';
import { PinInput } from './PinInput';
import { Button } from './Button';
import { PaymentEntry } from './sale/PaymentEntry';
import { PaymentList } from './sale/PaymentList';
import { emptyPaymentInput, type PaymentInput } from './sale/paymentInput';
import { useDebounced } from './useDebounced';
import { NumberInput } from './NumberInput';
import { ListState, failedRead } from './ListState';
import { QueryClient, QueryClientProvider, useQuery } from '@tanstack/react-query';

describe('dialog', () => {
  it('closes on the backdrop, Escape and "Cerrar", not on a press inside', () => {
    const onClose = vi.fn();
    render(<Dialog title="Editar" onClose={onClose}><p>dentro</p></Dialog>);
    const dialog = screen.getByRole('dialog', { name: 'Editar' });
    fireEvent.mouseDown(screen.getByText('dentro'));
    fireEvent.keyDown(window, { key: 'a' });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(dialog.parentElement as HTMLElement);
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: 'Cerrar' }));
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});

describe('stock badge', () => {
  it.each([
    [-3, 0, '0', 'faltan 3', 'stock-faltante', 'Hay 0 en estante. El libro marca −3 (más salidas que ingresos).'],
    [2, 2, '2', null, 'stock-low', 'Existencia'],
    [2, 0, '2', null, 'stock-ok', 'Existencia'],
    [0, 5, '0', null, 'stock-zero', 'Existencia'],
  ])('stock %i with minimum %i', (q, min, figure, missing, cls, title) => {
    const { container } = render(<StockBadge quantity={q} minimum={min} />);
    const badge = container.firstElementChild as HTMLElement;
    expect(badge.className).toContain(cls);
    expect(badge.title).toBe(title);
    expect(badge.querySelector('.stock-figure')?.textContent).toBe(figure);
    expect(badge.querySelector('.stock-missing')?.textContent ?? null).toBe(missing);
  });
});

describe('busy button', () => {
  it('ignores presses while busy and says so', () => {
    const onClick = vi.fn();
    render(<Button loading onClick={onClick}>Guardar</Button>);
    const b = screen.getByRole('button', { name: 'Guardar' });
    fireEvent.click(b);
    expect(onClick).not.toHaveBeenCalled();
    expect(b.getAttribute('aria-busy')).toBe('true');
  });
});

describe('PIN input', () => {
  function Harness({ onComplete, onSubmit }: { onComplete: (p: string) => void; onSubmit: () => void }) {
    const [v, setV] = useState('');
    return <PinInput value={v} onChange={setV} onComplete={onComplete} onSubmit={onSubmit} />;
  }
  it('keeps digits only, completes on the fourth and submits on Enter', () => {
    const onComplete = vi.fn();
    const onSubmit = vi.fn();
    render(<Harness onComplete={onComplete} onSubmit={onSubmit} />);
    const input = screen.getByLabelText('PIN') as HTMLInputElement;
    fireEvent.change(input, { target: { value: '1a2' } });
    expect(input.value).toBe('12');
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onSubmit).toHaveBeenCalledTimes(1);
    fireEvent.change(input, { target: { value: '123456' } });
    expect(input.value).toBe('1234');
    expect(onComplete).toHaveBeenCalledWith('1234');
  });
});

describe('payment entry', () => {
  function Harness({ balance }: { balance: number }) {
    const [v, setV] = useState<PaymentInput>(emptyPaymentInput());
    return <PaymentEntry value={v} onChange={setV} balance={balance} />;
  }
  it('fills the balance, confirms, and drops the tick when the medium changes', () => {
    render(<Harness balance={120.5} />);
    fireEvent.click(screen.getByRole('button', { name: 'Cobrar el saldo' }));
    expect((screen.getByLabelText('Cobro') as HTMLInputElement).value).toBe('120.50');
    const tick = screen.getByRole('checkbox', { name: 'Pagó S/ 120.50 por Yape' });
    fireEvent.click(tick);
    expect((tick as HTMLInputElement).checked).toBe(true);
    fireEvent.change(screen.getByLabelText('Medio'), { target: { value: 'efectivo' } });
    expect((screen.getByRole('checkbox', { name: 'Pagó S/ 120.50 por Efectivo' }) as HTMLInputElement).checked).toBe(false);
  });
  it('warns above the balance and offers no confirmation; zero shows neither', () => {
    render(<Harness balance={100} />);
    fireEvent.change(screen.getByLabelText('Cobro'), { target: { value: '150' } });
    expect(screen.getByRole('alert').textContent).toBe('El cobro no puede superar S/ 100.00.');
    expect(screen.queryByRole('checkbox')).toBeNull();
    fireEvent.change(screen.getByLabelText('Cobro'), { target: { value: '0' } });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByRole('checkbox')).toBeNull();
  });
  it('cannot fill a zero balance', () => {
    render(<Harness balance={-5} />);
    expect((screen.getByRole('button', { name: 'Cobrar el saldo' }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('payment list', () => {
  it('names medium, author and annulment, and offers "Anular" only on valid ones', () => {
    const base = { gafa_id: 'g', created_by: null, created_by_role: null, anulado_by: null, anulado_by_nombre: null, anulado_by_role: null };
    render(
      <PaymentList
        canAnular
        cobros={[
          { ...base, id: 'c1', monto: 50, medio: 'yape', created_at: '2026-01-02T10:00:00.000Z', created_by_nombre: ' Luis ', anulado_at: null },
          { ...base, id: 'c2', monto: 20, medio: 'efectivo', created_at: '2026-01-02T11:00:00.000Z', created_by_nombre: null, anulado_at: '2026-01-03T00:00:00.000Z' },
        ]}
      />,
    );
    expect(screen.getByText('Yape · Luis')).toBeTruthy();
    expect(screen.getByText('Efectivo · Anulado')).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'Anular' })).toHaveLength(1);
  });
  it('says when there are none', () => {
    render(<PaymentList cobros={[]} canAnular={false} />);
    expect(screen.getByText('Todavía no hay cobros.')).toBeTruthy();
  });
});

describe('debounced search and number field', () => {
  it('passes on only the text that stood still for 120 ms', () => {
    vi.useFakeTimers();
    const seen: string[] = [];
    function Probe({ text }: { text: string }) {
      const settled = useDebounced(text);
      seen.push(settled);
      return null;
    }
    const { rerender } = render(<Probe text="" />);
    rerender(<Probe text="r" />);
    act(() => void vi.advanceTimersByTime(60));
    rerender(<Probe text="rb" />);
    act(() => void vi.advanceTimersByTime(119));
    expect(seen.at(-1)).toBe('');
    act(() => void vi.advanceTimersByTime(1));
    expect(seen.at(-1)).toBe('rb');
    expect(seen).not.toContain('r');
    vi.useRealTimers();
  });
  it('keeps the previous value for "-"', () => {
    const onChange = vi.fn();
    render(<NumberInput aria-label="Esfera" value={1.5} onChange={onChange} />);
    fireEvent.change(screen.getByLabelText('Esfera'), { target: { value: '-' } });
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe('list state', () => {
  it('a first read that failed shows its message and "Reintentar", not the empty text; a failed re-read keeps the rows', async () => {
    let answers = [() => Promise.reject(new Error('Sin conexión con el servicio')), () => Promise.resolve(['Ana'])];
    function List() {
      const list = useQuery({ queryKey: ['l'], queryFn: () => answers.shift()!(), retry: false });
      const rows = list.data ?? [];
      return (
        <ListState loading={list.isPending} loadingText="Cargando…" failed={failedRead(list)} empty={rows.length === 0} emptyText="Sin ventas.">
          {rows.map((r) => <p key={r}>{r}</p>)}
          <button onClick={() => void list.refetch()}>otra vez</button>
        </ListState>
      );
    }
    render(<QueryClientProvider client={new QueryClient()}><List /></QueryClientProvider>);
    expect((await screen.findByRole('alert')).textContent).toBe('Sin conexión con el servicio');
    expect(screen.queryByText('Sin ventas.')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Reintentar' }));
    await screen.findByText('Ana');
    answers = [() => Promise.reject(new Error('otra falla'))];
    fireEvent.click(screen.getByRole('button', { name: 'otra vez' }));
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(screen.getByText('Ana')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
