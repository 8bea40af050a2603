// The four-digit PIN field: one real input (digits only, at most four, numeric
// keyboard, no autocompletion) drawn as four slots. Enter runs `onSubmit`; typing
// the fourth digit runs `onComplete` with the four digits.
import { forwardRef, useEffect, useImperativeHandle, useRef, useState } from 'react';

export interface PinInputProps {
  value: string;
  onChange: (value: string) => void;
  onSubmit?: () => void;
  onComplete?: (pin: string) => void;
  invalid?: boolean;
  focusOnShow?: boolean;
  id?: string;
}

export const PinInput = forwardRef<HTMLInputElement | null, PinInputProps>(function PinInput(
  { value, onChange, onSubmit, onComplete, invalid, focusOnShow, id },
  ref,
) {
  const input = useRef<HTMLInputElement>(null);
  const [focused, setFocused] = useState(false);
  useImperativeHandle(ref, () => input.current as HTMLInputElement);

  useEffect(() => {
    if (!focusOnShow) return;
    // Once on the next frame and again 50 ms later: a dialog that is still
    // settling may otherwise take the focus back.
    const frame = requestAnimationFrame(() => input.current?.focus());
    const later = setTimeout(() => input.current?.focus(), 50);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(later);
    };
  }, [focusOnShow]);

  return (
    <div className={['pin-input', invalid ? 'is-invalid' : '', focused ? 'is-focused' : ''].filter(Boolean).join(' ')}>
      <input
        ref={input}
        id={id}
        className="pin-field"
        // A field with its own visible label ("PIN de 4 dígitos", "Repite el PIN") is
        // named by it; one without is simply "PIN".
        aria-label={id ? undefined : 'PIN'}
        aria-invalid={invalid || undefined}
        inputMode="numeric"
        autoComplete="off"
        autoCorrect="off"
        spellCheck={false}
        maxLength={4}
        value={value}
        onFocus={() => setFocused(true)}
        onBlur={() => setFocused(false)}
        onChange={(e) => {
          const digits = e.target.value.replace(/\D/g, '').slice(0, 4);
          if (digits === value) return;
          onChange(digits);
          if (digits.length === 4 && value.length < 4) onComplete?.(digits);
        }}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            onSubmit?.();
          }
        }}
      />
      <div className="pin-slots" aria-hidden="true" onMouseDown={(e) => { e.preventDefault(); input.current?.focus(); }}>
        {[0, 1, 2, 3].map((i) => {
          const next = focused && i === Math.min(value.length, 3) && value.length < 4;
          return (
            <span key={i} className={next ? 'pin-slot is-next' : 'pin-slot'}>
              {/* Dots, not digits: someone beside the counter must not read the PIN. */}
              {value[i] ? '•' : ''}
              {next && <span className="pin-caret" />}
            </span>
          );
        })}
      </div>
    </div>
  );
});
