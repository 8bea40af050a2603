// The catalog's pure rules: footer plurals, filters, brand reuse and the saved name.
import { describe, expect, it } from 'vitest';
import type { Category } from '../../domain/records';
import { attrsForCategory, categoryMatches, existingBrand, footerCount, itemName, marcaMatches } from './catalogRules';

const cat = (nombre: string, codigo: string, plantilla: string): Category => ({ id: codigo, nombre, codigo, plantilla, activo: 1, created_at: '' });

describe('catalog rules', () => {
  it.each([
    [0, '0 artículos totales'],
    [1, '1 artículo total'],
    [2, '2 artículos totales'],
    [1000, '1.000 artículos totales'],
    [3000, '3.000 artículos totales'],
  ])('footer for %i', (n, text) => {
    expect(footerCount(n)).toBe(text);
  });

  it('categories match by name, code or plantilla description; brands by name', () => {
    const monturas = cat('Monturas', 'montura', 'montura');
    expect(categoryMatches(monturas, '')).toBe(true);
    expect(categoryMatches(monturas, 'MONT')).toBe(true);
    expect(categoryMatches(monturas, 'calibre')).toBe(true);
    expect(categoryMatches(cat('Raras', 'raras', 'zapatos'), 'calibre')).toBe(false);
    expect(marcaMatches({ nombre: 'Ray-Ban' }, 'ray')).toBe(true);
    expect(marcaMatches({ nombre: 'Ray-Ban' }, 'vogue')).toBe(false);
  });

  it('a typed brand reuses a listed one whatever its case, else none', () => {
    const marcas = [{ nombre: 'Ray-Ban' }, { nombre: 'Vogue' }];
    expect(existingBrand(marcas, ' ray-ban ')).toBe('Ray-Ban');
    expect(existingBrand(marcas, 'VOGUE')).toBe('Vogue');
    expect(existingBrand(marcas, 'oakley')).toBeNull();
    expect(existingBrand(marcas, '  ')).toBeNull();
  });

  it('a frame is named by its model; anything else by its name', () => {
    expect(itemName('montura', 'ignorado', { modelo: ' 2140 ' })).toBe('2140');
    expect(itemName('montura', 'Nombre', { modelo: '' })).toBe('');
    expect(itemName('generico', ' Estuche ', { modelo: 'X' })).toBe('Estuche');
  });

  it('returning to the stored category brings back the stored attributes', () => {
    const item = { category_id: 'c1', attrs: { marca: 'Vogue', modelo: 'VO5', extra: 1 } };
    expect(attrsForCategory(item, 'c1', 'montura')).toEqual({ marca: 'Vogue', modelo: 'VO5', color: '', calibre: '', linea: '', material: '' });
    expect(attrsForCategory(item, 'c2', 'lente_stock')).toEqual({ material: 'CR39', tratamiento: 'AR' });
    expect(attrsForCategory(null, 'c1', 'generico')).toEqual({ marca: '', modelo: '', notas: '' });
  });
});
