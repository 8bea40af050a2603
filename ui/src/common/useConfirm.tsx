// A question asked before an action that cannot be taken back by a click: undoing a
// sale, annulling a payment, undoing a movement, throwing away a half-typed sale. It is
// asked whatever the PIN setting: with PINs off one stray click would otherwise act.
//
// `confirm(ask)` opens the question and resolves true on the confirming button, false
// on "Cancelar", the close button, Escape or the backdrop. `asking` is true while it is
// open, so a dialog underneath can refuse to close meanwhile.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { Dialog } from './Dialog';
import { Button } from './Button';

export interface ConfirmAsk {
  title: string;
  question: ReactNode;
  confirmLabel: string;
  cancelLabel?: string;
  danger?: boolean;
}

export function useConfirm(): { confirm: (ask: ConfirmAsk) => Promise<boolean>; asking: boolean; element: ReactNode } {
  const [open, setOpen] = useState<ConfirmAsk | null>(null);
  const resolver = useRef<((yes: boolean) => void) | null>(null);

  const settle = useCallback((yes: boolean) => {
    const resolve = resolver.current;
    resolver.current = null;
    setOpen(null);
    resolve?.(yes);
  }, []);

  const confirm = useCallback((ask: ConfirmAsk) => {
    // A second question while one is open answers the first with "no".
    resolver.current?.(false);
    return new Promise<boolean>((resolve) => {
      resolver.current = resolve;
      setOpen(ask);
    });
  }, []);

  // Escape answers the question and goes no further: caught on its way down, before
  // the dialog underneath (which listens on the way up) would take it as its own close.
  const isOpen = open !== null;
  useEffect(() => {
    if (!isOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      settle(false);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [isOpen, settle]);

  const element = open ? (
    <Dialog title={open.title} onClose={() => settle(false)} className="confirm-dialog">
      <p className="confirm-text">{open.question}</p>
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={() => settle(false)}>{open.cancelLabel ?? 'Cancelar'}</Button>
        <Button variant={open.danger === false ? 'primary' : 'danger'} onClick={() => settle(true)} autoFocus>
          {open.confirmLabel}
        </Button>
      </div>
    </Dialog>
  ) : null;

  return { confirm, asking: open !== null, element };
}

// The questions themselves, written once so every screen asks them the same way.
export function undoSaleAsk(patientName: string): ConfirmAsk {
  const name = patientName.trim();
  return {
    title: 'Deshacer la venta',
    question: `¿Deshacer la venta de ${name || 'este paciente'}? La montura vuelve al stock y se borran sus cobros.`,
    confirmLabel: 'Deshacer la venta',
  };
}

export function anularCobroAsk(amount: string): ConfirmAsk {
  return {
    title: 'Anular el cobro',
    question: `¿Anular el cobro de ${amount}? Deja de contar en lo pagado de la venta.`,
    confirmLabel: 'Anular el cobro',
  };
}

export function undoMovementAsk(itemName: string): ConfirmAsk {
  const name = itemName.trim();
  return {
    title: 'Deshacer el movimiento',
    question: `¿Deshacer el movimiento de ${name || 'este artículo'}? El stock vuelve a como estaba antes de él.`,
    confirmLabel: 'Deshacer el movimiento',
  };
}

export const DESCARTAR_VENTA: ConfirmAsk = {
  title: 'Descartar la venta',
  question: '¿Descartar la venta? Se pierde lo escrito: paciente, montura, lunas y cobro.',
  confirmLabel: 'Descartar',
  cancelLabel: 'Seguir con la venta',
};
