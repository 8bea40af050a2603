// A numeric field that keeps its last value while the typed text is half a number
// ("-", ".", empty) or not a number; the text itself is kept as typed.
import { useState, type InputHTMLAttributes, type Ref } from 'react';
import { parseNumberInput } from '../domain/numberInput';

type Props = Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'type'> & {
  value: number;
  onChange: (value: number) => void;
  ref?: Ref<HTMLInputElement>;
};

export function NumberInput({ value, onChange, ...rest }: Props) {
  const [text, setText] = useState(String(value));
  // The number the text stands for. A `value` from outside that differs from it is
  // shown: a value set elsewhere, and also an owner that keeps its own value (a count
  // held at 0 or above while "-3" is typed), so the field never shows one number
  // while another is saved. Half-typed text ("-", ".") stands for the previous number.
  const [shown, setShown] = useState(value);
  if (value !== shown) {
    setShown(value);
    setText(String(value));
  }
  return (
    <input
      {...rest}
      type="number"
      inputMode="decimal"
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        const next = parseNumberInput(e.target.value, shown);
        if (next !== shown) {
          setShown(next);
          onChange(next);
        }
      }}
    />
  );
}
