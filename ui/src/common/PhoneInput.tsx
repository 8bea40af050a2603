// A telephone field that regroups a valid number when it loses focus; an invalid
// text stays as typed for the core to refuse with its own message.
import type { InputHTMLAttributes } from 'react';
import { formatPhone, normalizePhone } from '../domain/phone';

export function phoneOnBlur(text: string): string {
  const digits = normalizePhone(text);
  if (digits === null) return text.trim() === '' ? '' : text;
  if (digits === undefined) return text;
  return formatPhone(digits);
}

type Props = Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'type'> & {
  value: string;
  onChange: (value: string) => void;
};

export function PhoneInput({ value, onChange, onBlur, ...rest }: Props) {
  return (
    <input
      {...rest}
      type="tel"
      value={value}
      onChange={(e) => onChange(e.target.value)}
      onBlur={(e) => {
        const next = phoneOnBlur(value);
        if (next !== value) onChange(next);
        onBlur?.(e);
      }}
    />
  );
}
