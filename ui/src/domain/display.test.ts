// The shop's display rules, case by case. These run under two time zones (see the
// `test` script), so day boundaries are checked in local time.
import { describe, expect, it } from 'vitest';
import {
  roundMoney, formatMoney, saleBalance, isSalePending, formatPhone, relativeDay, daysFromToday, slugify,
  itemAttrSummary, parseNumberInput, formatRx, saleTitle, saleTimeline, monthRange, splitApellidos,
  formatDate, itemDisplayName, cleanAttr, groupByDay, parseTimestamp, lunasSummary, saleBreakdown,
} from './index';

const local = (y: number, m: number, d: number, h = 0, mi = 0) => new Date(y, m - 1, d, h, mi);

describe('money', () => {
  it.each([
    [0.125, 0.13],
    [-0.125, -0.12],
    [2.675, 2.67],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
    ['12' as unknown as number, 0],
  ])('roundMoney(%s) = %s', (x, want) => expect(roundMoney(x)).toBe(want));

  it('formats soles with two decimals and the sign after the prefix', () => {
    expect(formatMoney(1234.5)).toBe('S/ 1234.50');
    expect(formatMoney(-5)).toBe('S/ -5.00');
    expect(formatMoney(Number.NaN)).toBe('S/ 0.00');
  });
});

describe('sale amounts', () => {
  const sale = {
    controla_cobro: 1,
    items: [{ precio_unitario: 200, cantidad: 1, item_plantilla: 'montura', item_nombre: 'RB 3025' }],
    lunas: { tipo_foco: ' Monofocal ', precio: 120 },
    cobros: [
      { monto: 300, anulado_at: '' },
      { monto: 100, anulado_at: '2026-01-01T00:00:00.000Z' },
      { monto: 50, anulado_at: null },
    ],
  };
  it('counts a payment with an empty annulment time as active', () => {
    expect(saleBalance(sale)).toBe(-30);
    expect(isSalePending(sale)).toBe(false);
  });
  it('breaks the total into frame and lenses', () => {
    expect(saleBreakdown(sale)).toEqual([
      { key: 'montura', label: 'Montura', amount: 200 },
      { key: 'lunas', label: 'Lunas', amount: 120 },
    ]);
    expect(lunasSummary(sale.lunas)).toBe('Monofocal · S/ 120.00');
  });
  it.each([
    [[{ item_plantilla: 'lente_stock', item_nombre: 'CR39' }], 'CR39'],
    [[{ item_plantilla: 'generico', item_nombre: 'Funda' }], 'Montura'],
    [[{ item_nombre: '' }, { item_nombre: 'Cordón' }], 'Cordón'],
    [[], 'Montura'],
  ])('saleTitle %#', (items, want) => expect(saleTitle({ items })).toBe(want));

  it('orders the timeline by time, ties montura, lunas, graduacion, with author fallbacks', () => {
    const t = saleTimeline({
      created_at: '2026-01-02T10:00:00.000Z',
      created_by_nombre: 'Rosa',
      created_by_role: 'dueno',
      updated_by_nombre: null,
      updated_by_role: null,
      lunas: { material: 'Resinas' },
      lunas_updated_at: null,
      rx: { od: { esfera: -1, cilindro: 0, eje: 0, adicion: 0 }, oi: { esfera: 0, cilindro: 0, eje: 0, adicion: 0 } },
      rx_updated_at: '2026-01-01T10:00:00.000Z',
      rx_updated_by_nombre: 'Luis',
      rx_updated_by_role: null,
    });
    expect(t.map((e) => e.kind)).toEqual(['graduacion', 'montura', 'lunas']);
    expect(t[0].author).toEqual({ nombre: 'Luis', role: 'dueno' });
    expect(t[2].author).toEqual({ nombre: 'Rosa', role: 'dueno' });
  });
});

describe('prescription', () => {
  it('writes signs, cylinder with axis and addition', () => {
    expect(
      formatRx({ od: { esfera: 1.25, cilindro: -0.75, eje: 90, adicion: 2 }, oi: { esfera: 0, cilindro: 0, eje: 0, adicion: 0 } }),
    ).toBe('OD +1.25 · -0.75 x 90° · Add +2.00 · OI 0.00');
  });
});

describe('phone', () => {
  it.each([
    ['987654321', '987 654 321'],
    ['1234567', '123 4567'],
    ['+51 (987) 654-321', '+51 987 654 321'],
    ['(01) 425-3311', '(01) 425 3311'],
    // Ten digits that do not read as Peruvian: what was typed, without the signs.
    ['+51 987-654-32', '51 98765432'],
    ['1234', '1234'],
    ['abc', ''],
  ])('formatPhone(%s)', (text, want) => expect(formatPhone(text)).toBe(want));
});

describe('dates', () => {
  it('says Ayer for 23:59 yesterday read at 00:01 today', () => {
    const now = local(2026, 3, 10, 0, 1);
    expect(relativeDay(local(2026, 3, 9, 23, 59).toISOString(), now)).toEqual({ date: 'Ayer', time: '23:59' });
    expect(relativeDay(local(2026, 3, 10, 0, 0).toISOString(), now).date).toBe('Hoy');
    expect(relativeDay(local(2026, 3, 11, 9, 5).toISOString(), now)).toEqual({ date: '11 mar', time: '09:05' });
    expect(relativeDay(local(2025, 9, 5, 9, 5).toISOString(), now).date).toBe('5 set 2025');
    expect(relativeDay('no es fecha', now)).toEqual({ date: 'no es fecha', time: '' });
  });
  it('counts days from today in local days', () => {
    const now = local(2026, 3, 10, 23, 30);
    expect(daysFromToday('2026-03-10', now)).toBe(0);
    expect(daysFromToday('2026-03-09', now)).toBe(-1);
  });
  it('gives month ranges from local midnights', () => {
    const r = monthRange(2026, 12);
    expect(new Date(r.from).getTime()).toBe(local(2026, 12, 1).getTime());
    expect(new Date(r.to).getTime()).toBe(local(2027, 1, 1).getTime());
  });
  it('formats a calendar date as that local day and leaves unreadable text', () => {
    expect(formatDate('2026-09-05')).toBe('5 set 2026');
    expect(formatDate('mañana')).toBe('mañana');
    expect(parseTimestamp('2026-02-30T25:00:00Z')).toBeNull();
  });
  it('groups by local day in list order', () => {
    const now = local(2026, 3, 10, 12);
    const list = [local(2026, 3, 10, 9), local(2026, 3, 9, 9), local(2026, 3, 10, 8)].map((d) => d.toISOString());
    const groups = groupByDay(list, (x) => x, now);
    expect(groups.map((g) => [g.date, g.items.length])).toEqual([['Hoy', 2], ['Ayer', 1]]);
  });
});

describe('names and items', () => {
  it('splits surnames at the first blank', () => {
    expect(splitApellidos('  de la Cruz  ')).toEqual({ primer: 'de', segundo: 'la Cruz' });
    expect(splitApellidos('')).toEqual({ primer: '', segundo: '' });
  });
  it('hides contact-lens facts already in the name', () => {
    const attrs = { marca: 'Acuvue', modelo: 'Oasys', bc: 8.5, dia: 14, pwr: -3, lote: '', vencimiento: '' };
    expect(itemAttrSummary('contacto', attrs, 'Acuvue Oasys -3.00')).toBe('BC 8.5 · DIA 14');
  });
  it('lists the frame model when no name is given', () => {
    const attrs = { marca: 'Ray-Ban', modelo: 'RB3025', color: 'Negro', calibre: '52', linea: '', material: '' };
    expect(itemAttrSummary('montura', attrs)).toBe('Ray-Ban · RB3025 · Negro · 52');
    expect(itemAttrSummary('montura', attrs, 'Ray-Ban RB3025 Negro')).toBe('Ray-Ban · Negro · 52');
    expect(itemDisplayName('montura', 'ray-ban rb3025 negro', attrs)).toBe('RB3025');
  });
  it('treats generic words as saying nothing', () => {
    expect(cleanAttr(' Genérico ', 'x')).toBe('');
    expect(cleanAttr('N/A', 'x')).toBe('');
    expect(cleanAttr('---', 'x')).toBe('');
    expect(cleanAttr('AR', 'Lente CR39')).toBe('AR');
  });
  it.each([
    ['Lente de contacto', 'lente_de_contacto'],
    ['Líquido (500 ml)', 'liquido_500_ml'],
    ['  Fundas & Estuches  ', 'fundas_estuches'],
    ['a'.repeat(60), 'a'.repeat(40)],
    ['¡¿?!', ''],
    ['Niño', 'nino'],
  ])('slugify(%s)', (text, want) => expect(slugify(text)).toBe(want));
});

describe('number input', () => {
  it.each([
    ['1e2', 100],
    ['abc', 5],
    ['-', 5],
    ['-.', 5],
    ['', 5],
    [' 2.5 ', 2.5],
    ['Infinity', 5],
  ])('parseNumberInput(%s, 5)', (text, want) => expect(parseNumberInput(text, 5)).toBe(want));
});
