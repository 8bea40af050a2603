// The shop's fixed vocabulary as the screens show it: labels and option lists.
import type { MedioCobro, MovementTipo, Role } from './records';

export const MEDIOS: readonly { value: MedioCobro; label: string }[] = [
  { value: 'efectivo', label: 'Efectivo' },
  { value: 'yape', label: 'Yape' },
  { value: 'plin', label: 'Plin' },
  { value: 'tarjeta_debito', label: 'Tarjeta de débito' },
  { value: 'tarjeta_credito', label: 'Tarjeta de crédito' },
];

export function medioLabel(medio: string): string {
  return MEDIOS.find((m) => m.value === medio)?.label ?? medio;
}

export function isMedio(value: unknown): value is MedioCobro {
  return MEDIOS.some((m) => m.value === value);
}

export const ROLE_LABELS: Record<Role, string> = {
  dueno: 'Administrador',
  vendedor: 'Vendedor',
  optometra: 'Optómetra',
};

export function roleLabel(role: string): string {
  return ROLE_LABELS[role as Role] ?? ROLE_LABELS.vendedor;
}

export const MOVEMENT_LABELS: Record<MovementTipo, string> = {
  ingreso: 'Ingreso',
  salida_venta: 'Salida venta',
  salida_otra: 'Salida otra',
  ajuste: 'Ajuste',
  merma: 'Merma',
};

export const LENS_FOCUS_TYPES = [
  'Bifocal invisible',
  'Bifocal flat top',
  'Multifocal gama media',
  'Multifocal gama avanzada',
  'Multifocal estándar',
  'Multifocal personalizado',
  'Monofocal',
] as const;

export const LENS_MATERIALS = ['Resinas', 'Cristales', 'Policarbonato', 'Futurex'] as const;

export const FRAME_LINES = ['Oftálmica', 'Solar', 'Sobrelente', 'Deportiva'] as const;

export const FRAME_MATERIALS = [
  'Metal aro completo',
  'Metal semi al aire',
  'Metal al aire',
  'Acetato',
  'Acetato semi al aire',
  'Metal titanio',
] as const;

export const FRAME_PLANTILLAS = ['montura'] as const;

export function isMontura(plantilla: unknown): boolean {
  return plantilla === 'montura';
}
