// A modal panel over a dimmed backdrop. Closes on its close button, on Escape
// anywhere in the window (default action cancelled) and on a click on the backdrop
// itself; closing only reports to the owner, who decides what is discarded.
import { useEffect, useEffectEvent, useId, useRef, type ReactNode } from 'react';
import { X } from 'lucide-react';

export interface DialogProps {
  title: ReactNode;
  kicker?: ReactNode;
  actions?: ReactNode;
  wide?: boolean;
  onClose: () => void;
  children?: ReactNode;
  className?: string;
}

export function Dialog({ title, kicker, actions, wide, onClose, children, className }: DialogProps) {
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const closeOnEscape = useEffectEvent(() => onClose());

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        closeOnEscape();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  useEffect(() => {
    // Keep focus inside the dialog when nothing inside asked for it.
    const el = panel.current;
    if (el && !el.contains(document.activeElement)) el.focus();
  }, []);

  return (
    <div
      className="dialog-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        ref={panel}
        className={['dialog', wide ? 'dialog-wide' : '', className ?? ''].filter(Boolean).join(' ')}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        <div className="dialog-head">
          <div className="dialog-titles">
            <h2 id={titleId}>{title}</h2>
            {kicker && <p className="dialog-kicker muted">{kicker}</p>}
          </div>
          {actions && <div className="dialog-actions">{actions}</div>}
          <button type="button" className="dialog-close" aria-label="Cerrar" title="Cerrar" onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        </div>
        <div className="dialog-body">{children}</div>
      </div>
    </div>
  );
}
