// How a catalog item is named in lists: the name line and the facts line under it.
import type { Attrs, Plantilla } from './records';

export function attrText(value: unknown): string {
  if (value == null || value === '') return '';
  if (typeof value === 'number') return String(value);
  return String(value).trim();
}

const GENERIC = /^(gen[eé]rico|universal|n\/?a|-+)$/i;

export function isGenericWord(text: string): boolean {
  return GENERIC.test(text.trim());
}

export function cleanAttr(value: unknown, itemName?: string | null): string {
  const t = attrText(value);
  if (t === '' || isGenericWord(t)) return '';
  if (itemName && itemName.toLowerCase().includes(t.toLowerCase())) return '';
  return t;
}

export function frameModelo(plantilla: Plantilla, attrs: Attrs | null | undefined): string | undefined {
  return plantilla === 'montura' ? attrText(attrs?.modelo) : undefined;
}

export function itemDisplayName(plantilla: Plantilla, nombre: string, attrs: Attrs | null | undefined): string {
  if (plantilla !== 'montura') return nombre;
  const a = attrs ?? {};
  const modelo = attrText(a.modelo);
  const legacy = [attrText(a.marca), modelo, attrText(a.color)].filter((s) => s !== '').join(' ');
  const name = (nombre ?? '').trim();
  if (modelo && legacy && name.toLowerCase() === legacy.toLowerCase()) return modelo;
  return name || modelo;
}

export function itemAttrSummary(plantilla: Plantilla, attrs: Attrs | null | undefined, nombre?: string | null): string {
  const a = attrs ?? {};
  const facts: string[] = [];
  switch (plantilla) {
    case 'montura': {
      facts.push(attrText(a.marca));
      const modelo = attrText(a.modelo);
      const shown = nombre != null ? itemDisplayName(plantilla, nombre, a) : null;
      if (!(shown != null && modelo.toLowerCase() === shown.toLowerCase())) facts.push(modelo);
      for (const key of ['linea', 'material', 'color', 'calibre']) facts.push(attrText(a[key]));
      break;
    }
    case 'lente_stock':
      facts.push(cleanAttr(a.material, nombre), cleanAttr(a.tratamiento, nombre));
      break;
    case 'contacto': {
      facts.push(cleanAttr(a.marca, nombre), cleanAttr(a.modelo, nombre));
      if (a.bc != null && cleanAttr(a.bc, nombre)) facts.push(`BC ${attrText(a.bc)}`);
      if (a.dia != null && cleanAttr(a.dia, nombre)) facts.push(`DIA ${attrText(a.dia)}`);
      facts.push(cleanAttr(a.pwr, nombre));
      break;
    }
    case 'generico':
      facts.push(cleanAttr(a.marca, nombre), cleanAttr(a.modelo, nombre), cleanAttr(a.notas, nombre));
      break;
    default:
      return '';
  }
  return facts.filter((f) => f !== '').join(' · ');
}
