// Pure helpers over the shop's vocabulary: attribute templates, default categories,
// item kinds and lab-order states.
import type { Attrs, Plantilla } from './records';

const TEMPLATES: Record<string, [string, unknown][]> = {
  montura: [['marca', ''], ['modelo', ''], ['color', ''], ['calibre', ''], ['linea', ''], ['material', '']],
  lente_stock: [['material', 'CR39'], ['tratamiento', 'AR']],
  contacto: [['marca', ''], ['modelo', ''], ['bc', 8.6], ['dia', 14], ['pwr', 0], ['lote', ''], ['vencimiento', '']],
  generico: [['marca', ''], ['modelo', ''], ['notas', '']],
};

export const PLANTILLA_DESCRIPTIONS: readonly { value: Plantilla; label: string }[] = [
  { value: 'montura', label: 'Montura (marca, modelo, línea, material, color, calibre)' },
  { value: 'lente_stock', label: 'Lente (material, tratamiento)' },
  { value: 'contacto', label: 'Contacto (BC, DIA, lote, vencimiento)' },
  { value: 'generico', label: 'Genérico (marca, modelo, notas)' },
];

export const ATTR_LABELS: Record<string, string> = {
  marca: 'Marca', modelo: 'Modelo', color: 'Color', calibre: 'Calibre', linea: 'Línea', notas: 'Notas',
  material: 'Material', tratamiento: 'Tratamiento', bc: 'BC', dia: 'DIA', pwr: 'PWR', lote: 'Lote', vencimiento: 'Vencimiento',
};

function templateOf(plantilla: unknown): [string, unknown][] {
  return TEMPLATES[plantilla as string] ?? TEMPLATES.generico;
}

export function attrTemplate(plantilla: unknown): Attrs {
  return Object.fromEntries(templateOf(plantilla));
}

export function shapeAttrs(plantilla: unknown, attrs?: Attrs | null): Attrs {
  const out: Attrs = {};
  for (const [key, initial] of templateOf(plantilla)) {
    out[key] = attrs && Object.prototype.hasOwnProperty.call(attrs, key) ? attrs[key] : initial;
  }
  return out;
}

const DEFAULT_CODES = ['montura', 'lente', 'contacto', 'accesorio', 'funda'];

export function isDefaultCategoryCode(code: unknown): boolean {
  return typeof code === 'string' && DEFAULT_CODES.includes(code);
}

export function plantillaToTipo(plantilla: unknown): string {
  if (plantilla == null || plantilla === '' || plantilla === 'generico') return 'accesorio';
  return String(plantilla);
}

export function isRecentStockSort(sort: unknown): boolean {
  return sort === 'recent_stock';
}

const NEXT: Record<string, string> = { enviado: 'recibido', recibido: 'listo', listo: 'entregado' };

export function nextEncargoStatus(status: unknown): string | null {
  return NEXT[status as string] ?? null;
}
