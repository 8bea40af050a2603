// The building blocks of the account pages: a titled block (small heading over a card
// of rows), a settings row (bold title and muted description on the left, its control
// on the right) and the on/off switch those rows use.
import { useId, type ReactNode } from 'react';

export function Block({ title, children, className }: { title: string; children: ReactNode; className?: string }) {
  const id = useId();
  return (
    <section className={['account-block', className ?? ''].filter(Boolean).join(' ')} aria-labelledby={id}>
      <h2 id={id} className="block-title">{title}</h2>
      {children}
    </section>
  );
}

export function Row({ title, description, children, className }: { title: ReactNode; description?: ReactNode; children?: ReactNode; className?: string }) {
  return (
    <div className={['settings-row', className ?? ''].filter(Boolean).join(' ')}>
      <div className="settings-row-text">
        <span className="settings-row-title">{title}</span>
        {description && <span className="settings-row-desc muted">{description}</span>}
      </div>
      {children !== undefined && <div className="settings-row-control">{children}</div>}
    </div>
  );
}

export interface SwitchProps {
  checked: boolean;
  label: string;
  onChange: (next: boolean) => void;
  disabled?: boolean;
  busy?: boolean;
}

// A button with role "switch": a press asks for the other state; what it shows is
// always the `checked` it is given, so a refused change leaves it as it was.
export function Switch({ checked, label, onChange, disabled, busy }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      aria-busy={busy || undefined}
      disabled={disabled || busy}
      className={['switch', checked ? 'is-on' : ''].filter(Boolean).join(' ')}
      onClick={() => onChange(!checked)}
    >
      <span className="switch-thumb" aria-hidden="true" />
    </button>
  );
}
