// The brand button and its "Óptica y sucursal" menu.
import { Check, ChevronDown, User, Lock } from 'lucide-react';
import { useNavigate } from 'react-router';
import type { RefObject } from 'react';
import { GlassesMark } from '../common/GlassesMark';
import { useSucursal } from './SucursalProvider';
import { useShortcuts } from './ShortcutProvider';
import { useActor } from '../start/ActorGate';
import { ensureElevated } from '../ipc/guarded';
import { isCancelled } from '../ipc/errors';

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

  const chooseOptica = async (id: string) => {
    try {
      await ensureElevated();
    } catch (e) {
      if (isCancelled(e)) return;
      throw e;
    }
    await shop.switchOptica(id);
    onClose();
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
                <button key={o.id} type="button" role="menuitemradio" aria-checked={o.id === shop.opticaId} className="menu-item" onClick={() => chooseOptica(o.id).catch(() => {})}>
                  <span className="menu-check">{o.id === shop.opticaId && <Check size={14} aria-hidden="true" />}</span>
                  {o.nombre}
                </button>
              ))}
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
