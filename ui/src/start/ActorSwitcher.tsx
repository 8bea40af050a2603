// The header's "Quién usa" button and menu: shows the current member and lets the
// user pick another one (no PIN asked for this choice).
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { Check, ChevronDown, Lock, User } from 'lucide-react';
import { fullName } from '../domain/names';
import { roleLabel } from '../domain/vocabulary';
import { RoleIcon } from '../common/RoleIcon';
import { useActor } from './ActorGate';

const EDGE = 12;

// Left position of the menu: under the button's left edge; flipped to its right edge
// when it would pass 12 px inside the window's right edge; never less than 12 px from
// the left; finally pinned to the right limit, but not left of 12 px.
export function menuLeft(button: { left: number; right: number }, menuWidth: number, windowWidth: number): number {
  const limit = windowWidth - EDGE;
  let left = button.left;
  if (left + menuWidth > limit) left = button.right - menuWidth;
  left = Math.max(EDGE, left);
  if (left + menuWidth > limit) left = Math.max(EDGE, limit - menuWidth);
  return left;
}

export function ActorSwitcher({ open, onToggle, onClose, areaRef }: { open: boolean; onToggle: () => void; onClose: () => void; areaRef: RefObject<HTMLDivElement | null> }) {
  const { staff, current, setCurrent, elevated, pinRequired, bloquear } = useActor();
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    if (!open || !button.current || !menu.current) return;
    const b = button.current.getBoundingClientRect();
    setPos({ left: menuLeft(b, menu.current.offsetWidth, window.innerWidth), top: b.bottom + 6 });
  }, [open, staff.length]);

  let label: string;
  if (!current) label = 'Quién usa';
  else if (pinRequired) label = `Trabajador: ${fullName(current)}, ${roleLabel(current.role)}${elevated ? ', administrando' : ''}`;
  else label = `Quién usa: ${fullName(current)}`;

  return (
    <div className="actor-switcher" ref={areaRef}>
      <button ref={button} type="button" className="actor-btn" aria-label={label} aria-haspopup="menu" aria-expanded={open} onClick={onToggle}>
        {current ? (
          <>
            {pinRequired ? <RoleIcon role={current.role} /> : <User size={16} aria-hidden="true" />}
            <span className="actor-text">
              <span className="actor-name">{fullName(current)}</span>
              {pinRequired && (
                <span className={elevated ? 'actor-role is-elevated' : 'actor-role'}>
                  {roleLabel(current.role)}
                  {elevated ? ' · Administrando' : ''}
                </span>
              )}
            </span>
          </>
        ) : (
          <span className="muted">Quién usa</span>
        )}
        <ChevronDown size={16} aria-hidden="true" />
      </button>
      {open && (
        <div
          ref={menu}
          className="menu actor-menu"
          role="menu"
          aria-label="Quién usa"
          style={pos ? { position: 'fixed', left: pos.left, top: pos.top } : { position: 'fixed', visibility: 'hidden' }}
        >
          {staff.length === 0 ? (
            <p className="menu-empty muted">No hay personal activo</p>
          ) : (
            staff.map((s) => (
              <button
                key={s.id}
                type="button"
                role="menuitemradio"
                aria-checked={current?.id === s.id}
                className={['menu-item', pinRequired && s.role === 'dueno' ? 'is-owner' : ''].filter(Boolean).join(' ')}
                onClick={() => {
                  setCurrent(s.id);
                  onClose();
                }}
              >
                <span className="menu-icon">{pinRequired ? <RoleIcon role={s.role} size={14} /> : <User size={14} aria-hidden="true" />}</span>
                <span className="menu-person">
                  <span>{fullName(s)}</span>
                  {pinRequired && <span className="person-role">{roleLabel(s.role)}</span>}
                </span>
                <span className="menu-check">{current?.id === s.id && <Check size={14} aria-hidden="true" />}</span>
              </button>
            ))
          )}
          {elevated && pinRequired && (
            <>
              <div className="menu-separator" role="separator" />
              <button
                type="button"
                role="menuitem"
                className="menu-item"
                onClick={() => {
                  bloquear();
                  onClose();
                }}
              >
                <span className="menu-icon"><Lock size={14} aria-hidden="true" /></span>
                Bloquear
              </button>
            </>
          )}
        </div>
      )}
    </div>
  );
}
