// The shortcut table, the stored overrides, resolving a key press and showing a
// binding. Pure: the provider (ShortcutProvider.tsx) owns the state and the store.

export interface Binding {
  key: string;
  alt?: true;
  mod?: true;
  shift?: true;
}

export type ShortcutId =
  | 'settings'
  | 'nav.historial'
  | 'nav.ventas'
  | 'nav.inventario'
  | 'nav.ingreso'
  | 'nav.catalogo'
  | 'nav.movimientos'
  | 'nav.encargos'
  | 'nav.caja'
  | 'search.focus'
  | 'catalog.new';

export interface ShortcutDef {
  id: ShortcutId;
  label: string;
  group: 'global' | 'navigation' | 'search' | 'catalog';
  when: 'always' | 'not-editing';
  binding: Binding;
  target?: string;
}

// In resolution order.
export const SHORTCUTS: readonly ShortcutDef[] = [
  { id: 'settings', label: 'Cuenta', group: 'global', when: 'always', binding: { key: ',', mod: true } },
  { id: 'nav.historial', label: 'Atención', group: 'navigation', when: 'always', binding: { key: '1', alt: true }, target: '/ventas' },
  { id: 'nav.ventas', label: 'Ventas', group: 'navigation', when: 'always', binding: { key: '3', alt: true }, target: '/ventas' },
  { id: 'nav.inventario', label: 'Inventario', group: 'navigation', when: 'always', binding: { key: '2', alt: true }, target: '/inventario' },
  { id: 'nav.ingreso', label: 'Ingreso', group: 'navigation', when: 'always', binding: { key: '4', alt: true }, target: '/inventario?ingreso=1' },
  { id: 'nav.catalogo', label: 'Catálogo', group: 'navigation', when: 'always', binding: { key: '5', alt: true }, target: '/catalogo' },
  { id: 'nav.movimientos', label: 'Movimientos', group: 'navigation', when: 'always', binding: { key: '6', alt: true }, target: '/movimientos' },
  { id: 'nav.encargos', label: 'Encargos', group: 'navigation', when: 'always', binding: { key: '7', alt: true }, target: '/encargos' },
  { id: 'nav.caja', label: 'Caja', group: 'navigation', when: 'always', binding: { key: '8', alt: true }, target: '/caja' },
  { id: 'search.focus', label: 'Buscar', group: 'search', when: 'not-editing', binding: { key: '/' } },
  { id: 'catalog.new', label: 'Nuevo artículo', group: 'catalog', when: 'not-editing', binding: { key: 'n' } },
];

export type Overrides = Partial<Record<ShortcutId, Binding | null>>;
export type Bindings = Record<ShortcutId, Binding | null>;

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

export function normalBinding(value: unknown): Binding | undefined {
  if (!isPlainObject(value)) return undefined;
  const { key, alt, mod, shift } = value;
  if (typeof key !== 'string' || key === '') return undefined;
  for (const flag of [alt, mod, shift]) if (flag !== undefined && typeof flag !== 'boolean') return undefined;
  const b: Binding = { key: [...key].length === 1 ? key.toLowerCase() : key };
  if (alt) b.alt = true;
  if (mod) b.mod = true;
  if (shift) b.shift = true;
  return b;
}

export function parseOverrides(stored: string | null | undefined): Overrides {
  if (!stored) return {};
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return {};
  }
  if (!isPlainObject(value)) return {};
  const out: Overrides = {};
  for (const def of SHORTCUTS) {
    if (!Object.prototype.hasOwnProperty.call(value, def.id)) continue;
    const v = value[def.id];
    if (v === null) out[def.id] = null;
    else {
      const b = normalBinding(v);
      if (b) out[def.id] = b;
    }
  }
  return out;
}

export function effectiveBindings(overrides: Overrides): Bindings {
  const out = {} as Bindings;
  for (const def of SHORTCUTS) {
    out[def.id] = Object.prototype.hasOwnProperty.call(overrides, def.id) ? (overrides[def.id] ?? null) : def.binding;
  }
  return out;
}

export interface KeyPress {
  key: string;
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  target?: EventTarget | null;
}

export function isEditingTarget(target: EventTarget | null | undefined): boolean {
  if (!target || typeof (target as Element).tagName !== 'string') return false;
  const el = target as HTMLElement;
  const tag = el.tagName.toUpperCase();
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag === 'INPUT') {
    const type = ((el as HTMLInputElement).type || 'text').toLowerCase();
    return !['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color', 'file', 'image'].includes(type);
  }
  return el.isContentEditable === true || el.getAttribute?.('contenteditable') === 'true';
}

export function matches(press: KeyPress, b: Binding): boolean {
  const key = [...press.key].length === 1 ? press.key.toLowerCase() : press.key;
  if (key !== b.key) return false;
  if (press.altKey !== !!b.alt) return false;
  if ((press.ctrlKey || press.metaKey) !== !!b.mod) return false;
  if (b.shift) return press.shiftKey;
  if (/^[a-z]$/.test(b.key)) return !press.shiftKey;
  return true;
}

export function resolvePress(press: KeyPress, bindings: Bindings): ShortcutId | null {
  const editing = isEditingTarget(press.target);
  for (const def of SHORTCUTS) {
    const b = bindings[def.id];
    if (!b) continue;
    if (def.when === 'not-editing' && editing) continue;
    if (matches(press, b)) return def.id;
  }
  return null;
}

export function isApplePlatform(platform: string, userAgent: string): boolean {
  return /Mac|iPhone|iPad|iPod/.test(platform) || userAgent.includes('Mac OS X');
}

function keyName(key: string): string {
  if (key === ' ') return 'Space';
  return [...key].length === 1 ? key.toUpperCase() : key;
}

export function formatBinding(b: Binding | null | undefined, apple: boolean): string {
  if (!b) return '';
  if (apple) return (b.mod ? '⌘' : '') + (b.alt ? '⌥' : '') + (b.shift ? '⇧' : '') + keyName(b.key);
  const parts: string[] = [];
  if (b.mod) parts.push('Ctrl');
  if (b.alt) parts.push('Alt');
  if (b.shift) parts.push('Shift');
  parts.push(keyName(b.key));
  return parts.join('+');
}

export function currentPlatformIsApple(): boolean {
  if (typeof navigator === 'undefined') return false;
  return isApplePlatform(navigator.platform || '', navigator.userAgent || '');
}

export function shortcutTarget(id: ShortcutId): string | undefined {
  return SHORTCUTS.find((d) => d.id === id)?.target;
}
