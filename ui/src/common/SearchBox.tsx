// A single-line search field with the magnifier inside at the left. The screen gives
// placeholder and accessible name, and debounces the text with useDebounced. Names and
// codes are searched, so the browser neither completes nor spell-checks them.
import { forwardRef } from 'react';
import { Search } from 'lucide-react';

export interface SearchBoxProps {
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
  label: string;
  autoFocus?: boolean;
}

export const SearchBox = forwardRef<HTMLInputElement, SearchBoxProps>(function SearchBox(
  { value, onChange, placeholder, label, autoFocus },
  ref,
) {
  return (
    <div className="search-box">
      <Search className="search-icon" size={16} aria-hidden="true" />
      <input
        ref={ref}
        type="search"
        value={value}
        placeholder={placeholder}
        aria-label={label}
        autoComplete="off"
        autoCorrect="off"
        spellCheck={false}
        autoFocus={autoFocus}
        onChange={(e) => onChange(e.target.value)}
      />
    </div>
  );
});
