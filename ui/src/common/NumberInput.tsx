// A numeric field that keeps its last value while the typed text is half a number
// ("-", ".", empty) or not a number; the text itself is kept as typed.
import { useEffect, useRef, useState, type InputHTMLAttributes, type Ref } from 'react';
import { parseNumberInput } from '../domain/numberInput';

type Props = Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'type'> & {
  value: number;
  onChange: (value: number) => void;
  ref?: Ref<HTMLInputElement>;
};

export function NumberInput({ value, onChange, ...rest }: Props) {
  const [text, setText] = useState(String(value));
  const last = useRef(value);
  useEffect(() => {
    // Follow values set from outside without fighting the user's typing. This runs
    // after every render, not only when `value` changes: an owner that keeps its
    // value (a count held at 0 or above while "-3" is typed) must be shown, never
    // one number on screen and another saved.
    if (value !== last.current) {
      last.current = value;
      setText(String(value));
    }
  });
  return (
    <input
      {...rest}
      type="number"
      inputMode="decimal"
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        const next = parseNumberInput(e.target.value, last.current);
        if (next !== last.current) {
          last.current = next;
          onChange(next);
        }
      }}
    />
  );
}
