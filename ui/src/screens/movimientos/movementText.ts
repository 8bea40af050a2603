// What the ledger shows of a movement: the reference texts a person wrote (machine-made
// ones hidden), the second line of a row, and whether undo is offered.
import type { Movement, Role } from '../../domain/records';
import { MOVEMENT_LABELS } from '../../domain/vocabulary';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const REVIERTE = /^Revierte\s+[0-9a-f]{8}$/i;
const DESHACER = 'Deshacer movimiento';

// The text when a person would want to read it: not blank, not an id (a sale's
// reference), not the reference or reason of an undo entry.
export function shownText(text: string | null | undefined): string {
  const t = (text ?? '').trim();
  if (t === '' || UUID.test(t) || REVIERTE.test(t) || t === DESHACER) return '';
  return t;
}

export function tipoLabel(tipo: string): string {
  return (MOVEMENT_LABELS as Record<string, string>)[tipo] ?? tipo;
}

// The patient, then the supplier, reason and reference as shown.
export function movementDetails(m: Pick<Movement, 'cliente_nombre' | 'proveedor' | 'motivo' | 'referencia'>): string {
  return [(m.cliente_nombre ?? '').trim(), shownText(m.proveedor), shownText(m.motivo), shownText(m.referencia)]
    .filter((s) => s !== '')
    .join(' · ');
}

// The text after the time on a row's second line.
export function movementSummary(m: Pick<Movement, 'tipo' | 'cliente_nombre' | 'proveedor' | 'motivo' | 'referencia' | 'reverted_at'>): string {
  return [tipoLabel(m.tipo), movementDetails(m), m.reverted_at ? 'revertido' : ''].filter((s) => s !== '').join(' · ');
}

// A sale's stock-out is undone with its sale (the core refuses it alone): the ledger
// sends the person to the sale instead.
export const SALIDA_DE_VENTA = 'Esta salida es de una venta: deshaz la venta';

export function saleLink(m: Pick<Movement, 'gafa_id'>): string | null {
  return m.gafa_id ? `/ventas?gafa=${encodeURIComponent(m.gafa_id)}` : null;
}

export function canUndoMovement(m: Pick<Movement, 'reverted_at' | 'reverts_id' | 'gafa_id'>, allowUndo: boolean, role: Role | null | undefined): boolean {
  return allowUndo && role === 'dueno' && !m.reverted_at && !m.reverts_id && !m.gafa_id;
}
