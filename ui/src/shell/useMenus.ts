// At most one header menu open; outside presses and Escape close them, and so does
// every change of path.
import { useEffect, useRef, useState, type RefObject } from 'react';

export type MenuName = 'brand' | 'actor' | null;

export function useMenus(path: string): {
  open: MenuName;
  toggle(name: Exclude<MenuName, null>): void;
  close(): void;
  brandRef: RefObject<HTMLDivElement | null>;
  actorRef: RefObject<HTMLDivElement | null>;
} {
  const [open, setOpen] = useState<MenuName>(null);
  const brandRef = useRef<HTMLDivElement | null>(null);
  const actorRef = useRef<HTMLDivElement | null>(null);

  const [menuPath, setMenuPath] = useState(path);
  if (menuPath !== path) {
    setMenuPath(path);
    setOpen(null);
  }

  useEffect(() => {
    if (!open) return;
    const area = open === 'brand' ? brandRef.current : actorRef.current;
    const onDown = (e: PointerEvent | MouseEvent) => {
      if (area && !area.contains(e.target as Node)) setOpen(null);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(null);
    };
    window.addEventListener('mousedown', onDown);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('mousedown', onDown);
      window.removeEventListener('keydown', onKey);
    };
  }, [open]);

  return {
    open,
    toggle: (name) => setOpen((prev) => (prev === name ? null : name)),
    close: () => setOpen(null),
    brandRef,
    actorRef,
  };
}
