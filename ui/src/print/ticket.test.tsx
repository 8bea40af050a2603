// The printed pages' content: what a patient and a laboratory read on paper.
import { describe, expect, it } from 'vitest';
import { render, within } from '@testing-library/react';
import type { Encargo } from '../domain/records';
import { cliente, cobro, gafa } from '../testing/fixtures';
import { SaleTicket } from './SaleTicket';
import { LabSlip } from './LabSlip';
import { labSlip, saleNumber, saleTicket, saleTicketText, type ShopHeader } from './ticket';
import { paperFor, pageRule } from './printPage';

const shop: ShopHeader = { nombre: 'Óptica Sol', telefono: '987 654 321', email: 'sol@example.pe', sucursal: 'Centro' };
const lucia = cliente('c1', 'Lucía', 'Quispe Rojas', { dni: '45871236', telefono: '987654321' });
// Total 500 (frame 320 + lenses 180); paid 150 + 200 by two media, 100 annulled.
const sale = gafa('3f2a9c1b-77aa-4bcd-8e00-0123456789ab', lucia, 320, {
  created_at: '2026-11-03T20:05:00.000Z',
  created_by_nombre: 'Rosa Huamán',
  lunas: { tipo_foco: 'Multifocal gama avanzada', material: 'Policarbonato', precio: 180 },
  rx: { od: { esfera: -1.5, cilindro: -0.25, eje: 90, adicion: 2 }, oi: { esfera: 1.25, cilindro: 0, eje: 0, adicion: 2 } },
  notas: 'Entrega en 5 días',
  cobros: [
    cobro('p1', 150, { medio: 'yape', created_at: '2026-11-03T20:06:00.000Z' }),
    cobro('p2', 100, { medio: 'efectivo', created_at: '2026-11-03T20:07:00.000Z', anulado_at: '2026-11-03T20:08:00.000Z' }),
    cobro('p3', 200, { medio: 'tarjeta_credito', created_at: '2026-11-04T15:30:00.000Z' }),
  ],
});

function text(el: Element) {
  return el.textContent ?? '';
}

describe('numbered sale note', () => {
  it('prints the running number, the RUC and the branch address and phone', () => {
    const full: ShopHeader = { ...shop, ruc: '20100070970', direccion: 'Av. Larco 345, Miraflores', sucursalTelefono: '(01) 234 5678' };
    const numbered = { ...sale, numero: 123 };
    const { container } = render(<SaleTicket model={saleTicket(numbered, full)} />);
    const doc = container.querySelector('article') as HTMLElement;
    expect(text(doc.querySelector('.paper-number') as HTMLElement)).toBe('N° 000123');
    const header = [...doc.querySelectorAll('.paper-shop p')].map(text);
    expect(header).toEqual(['Óptica Sol', 'RUC 20100070970', '987 654 321 · sol@example.pe', 'Sucursal Centro',
      'Av. Larco 345, Miraflores · (01) 234 5678']);
    expect(saleTicketText(numbered)).toMatch(/^Venta 000123 · Lucía Quispe Rojas/);
    // A shop without those data prints no empty lines.
    const { container: bare } = render(<SaleTicket model={saleTicket(numbered, shop)} />);
    expect([...bare.querySelectorAll('.paper-shop p')].map(text)).toEqual(['Óptica Sol', '987 654 321 · sol@example.pe', 'Sucursal Centro']);
  });
});

describe('sale ticket', () => {
  it('carries shop, branch, date, seller, patient, frame, lenses, prescription, total, each payment and the balance', () => {
    const { container } = render(<SaleTicket model={saleTicket(sale, shop)} />);
    const doc = container.querySelector('article') as HTMLElement;
    const t = text(doc);
    for (const want of ['Óptica Sol', '987 654 321 · sol@example.pe', 'Sucursal Centro', 'N° 3F2A9C1B', 'Atendió', 'Rosa Huamán',
      'Lucía Quispe Rojas', 'DNI 45871236 · 987 654 321', 'Ray-Ban 2140 Negro · M-RB-2140', 'Multifocal gama avanzada · Policarbonato',
      'Entrega en 5 días']) {
      expect(t).toContain(want);
    }
    // 20:05 UTC is 15:05 in Lima (the tests run there).
    expect(t).toContain('3 nov 2026 · 15:05');
    expect(t).toContain('OD -1.50 · -0.25 x 90° · Add +2.00');
    expect(t).toContain('OI +1.25 · Add +2.00');
    const lines = [...doc.querySelectorAll('.paper-lines tr')].map(text);
    expect(lines).toEqual(['MonturaRay-Ban 2140 Negro · M-RB-2140S/ 320.00', 'LunasMultifocal gama avanzada · PolicarbonatoS/ 180.00']);
    expect(text(doc.querySelector('.paper-total') as HTMLElement)).toBe('TotalS/ 500.00');

    // Every payment with its medium; the annulled one is printed as such and not counted.
    const payments = [...doc.querySelectorAll('.paper-payments tbody tr')] as HTMLElement[];
    expect(payments.map(text)).toEqual([
      '3 nov 2026 · 15:06YapeS/ 150.00',
      '3 nov 2026 · 15:07Efectivo · AnuladoS/ 100.00',
      '4 nov 2026 · 10:30Tarjeta de créditoS/ 200.00',
    ]);
    expect(payments[1].querySelector('s')?.textContent).toBe('S/ 100.00');
    expect(payments[1].className).toBe('is-anulado');
    const sums = [...doc.querySelectorAll('.paper-sums div')].map(text);
    expect(sums).toEqual(['PagadoS/ 350.00', 'SaldoS/ 150.00']);
  });

  it('calls itself an internal sale note, never a tax document', () => {
    const { container } = render(<SaleTicket model={saleTicket(sale, shop)} />);
    const t = text(container).toLowerCase();
    expect(within(container).getByRole('heading', { level: 1 }).textContent).toBe('Nota de venta');
    expect(t).toContain('no es un comprobante de pago');
    for (const word of ['factura', 'boleta', 'electrónic', 'sunat', 'ruc', 'igv']) expect(t).not.toContain(word);
  });

  it('without payment tracking, prescription or seller it leaves those parts out', () => {
    const plain = gafa('g7', cliente('c2', 'Jorge', 'Mamani'), 200, { controla_cobro: 0 });
    const { container } = render(<SaleTicket model={saleTicket(plain, shop)} />);
    const t = text(container);
    expect(t).toContain('Sin graduación');
    expect(t).not.toContain('Pagos');
    expect(t).not.toContain('Saldo');
    expect(t).not.toContain('Atendió');
    expect(container.querySelectorAll('.paper-lines tr')).toHaveLength(1);
  });

  it('gives an order made from the sale a recognisable ticket text', () => {
    expect(saleNumber(sale.id)).toBe('3F2A9C1B');
    expect(saleTicketText(sale)).toBe('Venta 3F2A9C1B · Lucía Quispe Rojas · Multifocal gama avanzada · Policarbonato');
  });
});

describe('lab slip', () => {
  const order: Encargo = {
    id: 'e1', sucursal_id: 'suc-1', ticket: 'LAB-0042', notas: 'Antirreflejo, urgente', status: 'recibido',
    created_at: '2026-11-05T14:00:00.000Z', updated_at: '2026-11-05T14:00:00.000Z', gafa_id: sale.id,
  };

  it('gives the laboratory the lenses and the prescription of the sale, and no price', () => {
    const { container } = render(<LabSlip model={labSlip(order, sale, shop)} />);
    const t = text(container);
    for (const want of ['Orden de laboratorio', 'Recibido', 'LAB-0042', 'Antirreflejo, urgente', 'N° 3F2A9C1B', 'Lucía Quispe Rojas',
      'Ray-Ban 2140 Negro', 'Multifocal gama avanzada · Policarbonato']) {
      expect(t).toContain(want);
    }
    const rows = [...container.querySelectorAll('.rx-grid tbody tr')].map((r) => [...r.children].map((c) => c.textContent));
    expect(rows).toEqual([['OD', '-1.50', '-0.25', '90°', '+2.00'], ['OI', '+1.25', '', '', '+2.00']]);
    expect(t).not.toContain('S/');
  });

  it('without a sale prints the order alone with a blank grid to fill in by hand', () => {
    const { container } = render(<LabSlip model={labSlip({ ...order, gafa_id: null, notas: null }, null, shop)} />);
    const t = text(container);
    expect(t).toContain('LAB-0042');
    expect(t).not.toContain('Paciente');
    expect(t).not.toContain('Notas');
    const cells = [...container.querySelectorAll('.rx-grid tbody td')].map((c) => c.textContent);
    expect(cells).toEqual(['', '', '', '', '', '', '', '']);
  });
});

describe('paper', () => {
  it('prints A5 as it is and cuts the roll after its content', () => {
    expect(pageRule(paperFor('a5'))).toBe('@page { size: 148mm 210mm; margin: 10mm; }');
    // 600 px of content is 158.75 mm, plus 3 mm above and below.
    expect(paperFor('rollo', 600)).toEqual({ widthMm: 80, heightMm: 165, marginMm: 3 });
    expect(paperFor('rollo', 10).heightMm).toBe(60);
  });
});
