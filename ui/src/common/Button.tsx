// A button with variants and a busy state: while busy it is disabled, marked busy and
// shows a spinning loader before its label; a disabled or busy button ignores presses.
import type { ButtonHTMLAttributes, ReactNode } from 'react';
import { LoaderCircle } from 'lucide-react';

export type ButtonVariant = 'primary' | 'ghost' | 'danger' | 'salida';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  small?: boolean;
  loading?: boolean;
  children?: ReactNode;
}

export function Spinner({ size = 16 }: { size?: number }) {
  return <LoaderCircle className="spinner" size={size} aria-hidden="true" />;
}

export function Button({ variant = 'primary', small, loading, disabled, className, children, type, onClick, ...rest }: ButtonProps) {
  const off = disabled || loading;
  return (
    <button
      {...rest}
      type={type ?? 'button'}
      className={['btn', `btn-${variant}`, small ? 'btn-small' : '', className ?? ''].filter(Boolean).join(' ')}
      disabled={off}
      aria-busy={loading ? true : undefined}
      onClick={off ? undefined : onClick}
    >
      {loading && <Spinner size={small ? 12 : 16} />}
      {children}
    </button>
  );
}
