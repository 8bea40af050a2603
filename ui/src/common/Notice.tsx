// A transient message at the bottom right. One per screen: a new one replaces the
// old, each disappears after the delay the screen gives.
import { useCallback, useEffect, useRef, useState } from 'react';

export function Notice({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <div className="notice" role="status" aria-live="polite">
      {text}
    </div>
  );
}

export function useNotice(): [string | null, (text: string, ms: number) => void] {
  const [text, setText] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const show = useCallback((next: string, ms: number) => {
    if (timer.current) clearTimeout(timer.current);
    setText(next);
    timer.current = setTimeout(() => setText(null), ms);
  }, []);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  return [text, show];
}
