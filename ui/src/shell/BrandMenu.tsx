// The brand button and its "Óptica y sucursal" menu.
import { Check, ChevronDown, User, Lock } from 'lucide-react';
import { useNavigate } from 'react-router';
import { useState, type RefObject } from 'react';
import { GlassesMark } from '../common/GlassesMark';
import { Spinner } from '../common/Button';
import { useSucursal } from './SucursalProvider';
import { useShortcuts } from './ShortcutProvider';
import { useActor } from '../start/ActorGate';
import { ensureElevated } from '../ipc/guarded';
import { errorMessage, isCancelled } from '../ipc/errors';
import { ErrorLine } from '../common/ErrorLine';

export interface BrandMenuProps {
  open: boolean;
  onToggle: () => void;
  onClose: () => void;
  areaRef: RefObject<HTMLDivElement | null>;
  onAccountPath: boolean;
  lastWorkPath: string;
}

export function BrandMenu({ open, onToggle, onClose, areaRef, onAccountPath, lastWorkPath }: BrandMenuProps) {
  const shop = useSucursal();
  const actor = useActor();
  const { format } = useShortcuts();
  const navigate = useNavigate();
  const branch = shop.activeSucursal?.nombre;
  const name = branch ? `${shop.opticaNombre}, sucursal ${branch}` : shop.opticaNombre;
  const settingsTip = format('settings');

  // A failed switch (a wrong PIN, a refusal, no connection) keeps the menu open with
  // its message; a cancelled PIN prompt leaves the menu as it was.
  const [switchError, setSwitchError] = useState<string | null>(null);
  const [switching, setSwitching] = useState<string | null>(null);
  if (!open && switchError !== null) setSwitchError(null);
  const chooseOptica = async (id: string) => {
    if (switching) return;
    setSwitchError(null);
    setSwitching(id);
    try {
      await ensureElevated();
      await shop.switchOptica(id);
      onClose();
    } catch (e) {
      if (!isCancelled(e)) setSwitchError(errorMessage(e));
    } finally {
      setSwitching(null);
    }
  };

  return (
    <div className="brand" ref={areaRef}>
      <button
        type="button"
        className={['brand-btn', onAccountPath ? 'is-active' : ''].filter(Boolean).join(' ')}
        aria-label={name}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={onToggle}
      >
        <GlassesMark size={28} />
        <span className="brand-text">
          <strong className="brand-name">{shop.opticaNombre}</strong>
          {branch && <span className="brand-branch">{branch}</span>}
        </span>
        <ChevronDown size={16} aria-hidden="true" />
      </button>
      {open && (
        <div className="menu brand-menu" role="menu" aria-label="Óptica y sucursal">
          {shop.opticas.length > 1 && actor.elevated && (
            <>
              <div className="menu-heading" role="presentation">Óptica</div>
              {shop.opticas.map((o) => (
                <button
                  key={o.id}
                  type="button"
                  role="menuitemradio"
                  aria-checked={o.id === shop.opticaId}
                  aria-busy={switching === o.id || undefined}
                  disabled={switching !== null}
                  className="menu-item"
                  onClick={() => void chooseOptica(o.id)}
                >
                  <span className="menu-check">{switching === o.id ? <Spinner size={14} /> : o.id === shop.opticaId && <Check size={14} aria-hidden="true" />}</span>
                  {o.nombre}
                </button>
              ))}
              {switchError && (
                <div className="menu-error">
                  <ErrorLine message={switchError} />
                </div>
              )}
              <div className="menu-separator" role="separator" />
            </>
          )}
          <div className="menu-heading" role="presentation">Sucursal</div>
          {shop.sucursales.map((s) => (
            <button
              key={s.id}
              type="button"
              role="menuitemradio"
              aria-checked={s.id === shop.sucursalId}
              className="menu-item"
              onClick={() => {
                shop.setActiveSucursal(s.id).catch(() => {});
                onClose();
                if (onAccountPath) navigate(lastWorkPath);
              }}
            >
              <span className="menu-check">{s.id === shop.sucursalId && <Check size={14} aria-hidden="true" />}</span>
              {s.nombre}
            </button>
          ))}
          <div className="menu-separator" role="separator" />
          <button
            type="button"
            role="menuitem"
            className="menu-item"
            title={settingsTip || undefined}
            onClick={() => {
              navigate('/cuenta');
              onClose();
            }}
          >
            <span className="menu-check"><User size={14} aria-hidden="true" /></span>
            Cuenta
          </button>
          {actor.elevated && actor.pinRequired && (
            <button
              type="button"
              role="menuitem"
              className="menu-item"
              onClick={() => {
                actor.bloquear();
                onClose();
              }}
            >
              <span className="menu-check"><Lock size={14} aria-hidden="true" /></span>
              Bloquear
            </button>
          )}
        </div>
      )}
    </div>
  );
}
