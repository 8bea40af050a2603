// The lab-order list's pure rules: the state filter, the next-state button, the age
// of an order, the text filter and the empty texts.
import type { Encargo, EncargoStatus } from '../../domain/records';
import { dayDifference, parseTimestamp } from '../../domain/dates';
import { nextEncargoStatus } from '../../domain/vocabularyHelpers';
import { ENCARGO_STATUS_LABELS } from '../../print/ticket';

export type EstadoFilter = '' | EncargoStatus;

export const ESTADO_CHIPS: readonly { value: EstadoFilter; label: string }[] = [
  { value: '', label: 'Abiertos' },
  { value: 'enviado', label: 'Enviado' },
  { value: 'recibido', label: 'Recibido' },
  { value: 'listo', label: 'Listo' },
  { value: 'entregado', label: 'Entregado' },
];

export function statusLabel(status: string): string {
  return ENCARGO_STATUS_LABELS[status as EncargoStatus] ?? status;
}

// The label of the one button that moves an order a step: the state it moves to.
export function advanceLabel(status: string): string | null {
  const next = nextEncargoStatus(status);
  return next ? statusLabel(next) : null;
}

// The state an order goes back to when the owner corrects a mis-pressed step.
export function backLabel(status: string): string | null {
  const at = ESTADO_CHIPS.findIndex((c) => c.value === status);
  return at > 1 ? ESTADO_CHIPS[at - 1].label : null;
}

// How long the order has been out, in whole local days: "Hoy", "1 día", "12 días".
export function ageText(createdAt: string, now: Date = new Date()): string {
  const d = parseTimestamp(createdAt);
  if (!d) return '';
  const days = Math.max(0, dayDifference(now, d));
  return days === 0 ? 'Hoy' : days === 1 ? '1 día' : `${days} días`;
}

export function matchesText(e: Encargo, text: string): boolean {
  const q = text.trim().toLowerCase();
  if (!q) return true;
  return e.ticket.toLowerCase().includes(q) || (e.notas ?? '').toLowerCase().includes(q);
}

export function emptyText(filter: EstadoFilter, searching: boolean): string {
  if (searching) return 'Ningún encargo coincide.';
  return filter === '' ? 'Sin encargos abiertos.' : `Sin encargos en estado ${statusLabel(filter)}.`;
}
