import { useEffect, useState } from 'react';

export const SEARCH_DEBOUNCE_MS = 120;

// The value once it has stood still for `delay` ms.
export function useDebounced<T>(value: T, delay = SEARCH_DEBOUNCE_MS): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const id = setTimeout(() => setSettled(value), delay);
    return () => clearTimeout(id);
  }, [value, delay]);
  return settled;
}
