// The stock entry's supplier rules and the count texts, on their own.
import { describe, expect, it } from 'vitest';
import type { Proveedor } from '../../domain/records';
import { proveedorDetail, proveedorMatches, proveedorMatchesWithNotes } from '../../common/proveedorMatch';
import { EMPTY_SUPPLIER, ingresoNotice, pickSupplier, switchSupplierMode, unpickSupplier } from './stockEntryRules';
import { appliedNotice, countNotice, countSummary, parseCounted, signed } from './countRules';

const p = (nombre: string, telefono: string | null, notas: string | null = null): Proveedor =>
  ({ id: nombre, nombre, telefono, notas, activo: 1, created_at: '' });
const lab = p('Laboratorio Óptico Lima', '987654321', 'Entrega martes');

describe('supplier match rule', () => {
  it.each([
    ['', true, 'blank text matches all'],
    ['   ', true, 'blanks too'],
    ['óptico', true, 'name, any case'],
    ['LABORATORIO', true, 'name folded to lower case'],
    ['987', true, 'digits of the stored phone'],
    ['(987) 654', true, 'its digits 987654 run through the stored phone'],
    ['(987) 655', false, 'digits 987655 do not'],
    ['987 654 321', true, 'the phone as shown'],
    ['654-321', true, 'digits 654321 in the stored phone'],
    ['mayorista', false, 'no part matches'],
    ['martes', false, 'notes are not looked at here'],
  ])('%j → %s (%s)', (text, expected) => {
    expect(proveedorMatches(lab, text)).toBe(expected);
  });

  it('a supplier without phone is found by name only, and digits never match nothing', () => {
    const sinTel = p('Mayorista 24', null);
    expect(proveedorMatches(sinTel, '24')).toBe(true);
    expect(proveedorMatches(sinTel, '99')).toBe(false);
  });

  it('the catalog filter also looks at the notes, and the detail joins phone and notes', () => {
    expect(proveedorMatchesWithNotes(lab, 'MARTES')).toBe(true);
    expect(proveedorMatchesWithNotes(lab, 'jueves')).toBe(false);
    expect(proveedorDetail(lab)).toBe('987 654 321 · Entrega martes');
    expect(proveedorDetail(p('X', null, '  '))).toBe('');
    expect(proveedorDetail(p('X', '12345678', null))).toBe('12345678');
    expect(proveedorDetail(p('X', '014253311', null))).toBe('(01) 425 3311');
  });
});

describe('supplier modes', () => {
  it('switching to "nuevo" carries the searched text unless a name was typed', () => {
    const searched = { ...EMPTY_SUPPLIER, query: '  Lab Norte ' };
    expect(switchSupplierMode(searched, 'nuevo')).toMatchObject({ mode: 'nuevo', nombre: 'Lab Norte' });
    expect(switchSupplierMode({ ...searched, nombre: 'Otro' }, 'nuevo').nombre).toBe('Otro');
    // A picked supplier is dropped, and its name is not carried.
    const picked = pickSupplier(searched, lab);
    expect(switchSupplierMode(picked, 'nuevo')).toMatchObject({ mode: 'nuevo', picked: null, nombre: '' });
  });

  it('switching back puts the typed name into the search; picking and unpicking keep the name', () => {
    const typed = { ...EMPTY_SUPPLIER, mode: 'nuevo' as const, nombre: ' Lab Sur ' };
    expect(switchSupplierMode(typed, 'existente')).toMatchObject({ mode: 'existente', query: 'Lab Sur' });
    expect(switchSupplierMode({ ...typed, nombre: '  ' }, 'existente').query).toBe('');
    const picked = pickSupplier(EMPTY_SUPPLIER, lab);
    expect(picked).toMatchObject({ picked: lab, query: lab.nombre, mode: 'existente' });
    expect(unpickSupplier(picked)).toMatchObject({ picked: null, query: lab.nombre });
  });
});

describe('count texts', () => {
  it('notices and figures', () => {
    expect(ingresoNotice(3, 'Wayfarer')).toBe('Ingreso: +3 · Wayfarer');
    expect(countNotice(0, 'Wayfarer')).toBe('Sin diferencia');
    expect(countNotice(1, 'Wayfarer')).toBe('Stock actualizado · Wayfarer');
    expect([signed(2), signed(-3), signed(0)]).toEqual(['+2', '\u22123', '0']);
  });

  it('reads typed counts: blank is not counted, only whole units', () => {
    expect(parseCounted('')).toBeNull();
    expect(parseCounted('  ')).toBeNull();
    expect(parseCounted(' 12 ')).toBe(12);
    expect(parseCounted('0')).toBe(0);
    for (const bad of ['-1', '2.5', '3a', '1e3']) expect(parseCounted(bad)).toBeUndefined();
  });

  it('plurals of the summary and the applied notice', () => {
    expect(countSummary(0, 0)).toBe('Nada contado todavía');
    expect(countSummary(1, 0)).toBe('1 contado · 0 con diferencia');
    expect(countSummary(12, 3)).toBe('12 contados · 3 con diferencia');
    expect(appliedNotice(0)).toBe('Conteo aplicado · Sin diferencias');
    expect(appliedNotice(1)).toBe('Conteo aplicado · 1 artículo corregido');
    expect(appliedNotice(4)).toBe('Conteo aplicado · 4 artículos corregidos');
  });
});
