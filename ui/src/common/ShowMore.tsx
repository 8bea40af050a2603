// Lists that never stop short: a long list shows its first rows at once (the first
// screen stays as fast as a short list) and the rest a page at a time, when the person
// scrolls to its end or presses "Mostrar más". The list says how many there are in all.
import { useEffect, useRef, useState } from 'react';
import { Button } from './Button';

// Rows drawn at a time of a list the page already holds whole (the count).
export const PAGE_ROWS = 200;
// Rows asked of the core at a time for the long lists it reads (items): as many as the
// first screen has always read, so it opens as fast as before.
export const LIST_PAGE = 1000;

// 3000 -> "3.000", as the shop writes counts.
export function groupThousands(n: number): string {
  const digits = String(Math.trunc(Math.abs(n)));
  const grouped = digits.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  return n < 0 ? `-${grouped}` : grouped;
}

// "1 artículo" / "3.000 artículos".
export function countText(n: number, one: string, many: string): string {
  return `${groupThousands(n)} ${n === 1 ? one : many}`;
}

// How many of a list's rows are shown: a page, then a page more each time; back to one
// page whenever `resetKey` changes (a new search or filter starts at the top).
export function useShownRows(resetKey: string, page = PAGE_ROWS): [number, () => void] {
  const [state, setState] = useState({ key: resetKey, shown: page });
  if (state.key !== resetKey) setState({ key: resetKey, shown: page });
  const shown = state.key === resetKey ? state.shown : page;
  return [shown, () => setState((s) => ({ key: s.key, shown: s.shown + page }))];
}

// The end of a list with more rows to show: a button, pressed by itself when it scrolls
// into view (where the browser can tell). `remaining` null: more, how many not known.
export function ShowMore({ remaining, onMore, label = 'Mostrar más' }: { remaining: number | null; onMore: () => void; label?: string }) {
  const ref = useRef<HTMLDivElement>(null);
  const more = useRef(onMore);
  useEffect(() => {
    more.current = onMore;
  });
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof IntersectionObserver === 'undefined') return;
    const seen = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) more.current();
    });
    seen.observe(el);
    return () => seen.disconnect();
  }, [remaining]);
  if (remaining !== null && remaining <= 0) return null;
  return (
    <div ref={ref} className="show-more">
      <Button variant="ghost" onClick={onMore}>{remaining === null ? label : `${label} · quedan ${groupThousands(remaining)}`}</Button>
    </div>
  );
}
