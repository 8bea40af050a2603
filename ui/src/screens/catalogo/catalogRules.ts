// Pure rules of the catalog screen: the footer count, the simple tabs' filters, and
// how the item editor turns its form into what is saved.
import type { Attrs, Category, Item, Marca, Plantilla } from '../../domain/records';
import { PLANTILLA_DESCRIPTIONS, shapeAttrs } from '../../domain/vocabularyHelpers';
import { isMontura } from '../../domain/vocabulary';
import { searchKey } from '../../domain/fold';
import { groupThousands } from '../../common/ShowMore';

export const NOMBRE_OBLIGATORIO = 'Nombre obligatorio';

export function footerCount(n: number): string {
  return n === 1 ? '1 artículo total' : `${groupThousands(n)} artículos totales`;
}

export function plantillaDescription(plantilla: Plantilla): string | undefined {
  return PLANTILLA_DESCRIPTIONS.find((p) => p.value === plantilla)?.label;
}

export function categoryMatches(c: Pick<Category, 'nombre' | 'codigo' | 'plantilla'>, text: string): boolean {
  const t = searchKey(text.trim());
  if (t === '') return true;
  return [c.nombre, c.codigo, plantillaDescription(c.plantilla) ?? ''].some((s) => searchKey(s).includes(t));
}

export function marcaMatches(m: Pick<Marca, 'nombre'>, text: string): boolean {
  const t = searchKey(text.trim());
  return t === '' || searchKey(m.nombre).includes(t);
}

// The brand a typed new-brand text stands for: a listed brand of that name whatever
// its case (its stored spelling wins), or none, meaning it must be created.
export function existingBrand(marcas: readonly Pick<Marca, 'nombre'>[], typed: string): string | null {
  const t = typed.trim().toLowerCase();
  if (t === '') return null;
  return marcas.find((m) => m.nombre.toLowerCase() === t)?.nombre ?? null;
}

// The name an item is saved with: a frame is named by its model.
export function itemName(plantilla: Plantilla | undefined, nombre: string, attrs: Attrs): string {
  return (isMontura(plantilla) ? String(attrs.modelo ?? '') : nombre).trim();
}

// The attribute set the editor starts from when the category changes: the stored
// attributes when the person comes back to the item's own category, else the blank
// template of the new plantilla.
export function attrsForCategory(item: Pick<Item, 'category_id' | 'attrs'> | null, categoryId: string, plantilla: Plantilla | undefined): Attrs {
  if (item && item.category_id === categoryId) return shapeAttrs(plantilla, item.attrs);
  return shapeAttrs(plantilla);
}
