// The staff page (/cuenta/personal): the shop's three switches (owner only) and the
// team, with search, status chips, the person dialog and the `staff` deep link.
// Notices here have no timer: one stays until the next replaces it or the page is left.
import { useEffect, useState } from 'react';
import { useSearchParams } from 'react-router';
import { ChevronRight, RotateCw, UserPlus } from 'lucide-react';
import type { Staff } from '../../domain/records';
import { fullName } from '../../domain/names';
import { roleLabel } from '../../domain/vocabulary';
import { elevate } from '../../ipc/operations';
import { askStaff, ensureElevated } from '../../ipc/guarded';
import { holdElevation } from '../../ipc/actor';
import { OperationError, errorMessage, isCancelled } from '../../ipc/errors';
import { useStaffList } from './queries';
import { useSucursal } from '../../shell/SucursalProvider';
import { useActor } from '../../start/ActorGate';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { FilterChips } from '../../common/FilterChips';
import { REINTENTAR, failedRead } from '../../common/ListState';
import { Notice } from '../../common/Notice';
import { SearchBox } from '../../common/SearchBox';
import { SettingsSkeletonRows } from '../../common/Skeleton';
import { Block, Row, Switch } from './Settings';
import { PersonDialog } from './PersonDialog';
import { OwnerPinDialog } from './OwnerPinDialog';
import { STATUS_CHIPS, matchesStaffSearch, ownerOf, passesStatus, type StaffStatus } from './staffFilter';

export const SOLO_ADMINISTRADOR = 'Solo el administrador puede cambiar estas opciones. Cambia Quién usa.';

type Open = { kind: 'person'; member: Staff | null; serial: number } | { kind: 'ownerPin' } | null;
type Busy = 'undo' | 'precio' | 'pin' | null;

let serial = 0;

export function PersonalPage() {
  const shop = useSucursal();
  const actor = useActor();
  const staffQuery = useStaffList();
  const staff = staffQuery.data ?? [];
  const isOwner = actor.current?.role === 'dueno';

  const [notice, setNotice] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [text, setText] = useState('');
  const [status, setStatus] = useState<StaffStatus>('all');
  const [open, setOpen] = useState<Open>(null);
  const [busy, setBusy] = useState<Busy>(null);

  const openPerson = (member: Staff | null) => {
    setError(null);
    serial += 1;
    setOpen({ kind: 'person', member, serial });
  };

  // The `staff` parameter: read once the list is there, removed from the address,
  // and opened when it names a listed member. No record is read for it.
  const [params, setParams] = useSearchParams();
  const linked = params.get('staff');
  useEffect(() => {
    if (!linked || !staffQuery.data) return;
    setParams(
      (prev) => {
        const next = new URLSearchParams(prev);
        next.delete('staff');
        return next;
      },
      { replace: true },
    );
    const member = staffQuery.data.find((s) => s.id === linked);
    // The address is consumed here (a navigation), and the record opens with it.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (member) openPerson(member);
  }, [linked, staffQuery.data, setParams]);

  // A change of a switch: the page error shows a refusal; the switch keeps showing
  // the stored setting, so a refused change leaves it as it was.
  const change = async (which: Busy, work: () => Promise<void>) => {
    setError(null);
    setBusy(which);
    try {
      await work();
    } catch (e) {
      if (!isCancelled(e)) setError(errorMessage(e));
    } finally {
      setBusy(null);
    }
  };

  const turnPin = (on: boolean) => {
    if (on && !ownerOf(staff)?.has_pin) {
      setError(null);
      setOpen({ kind: 'ownerPin' });
      return;
    }
    void change('pin', async () => {
      if (on) {
        // PINs are not required yet, so the elevation is asked for explicitly: the
        // owner's PIN opens it, and it holds once the switch is on.
        const answer = await askStaff({ title: 'PIN de dueño', ownerOnly: true, askPin: true });
        const result = await elevate(answer.staffId, answer.pin);
        if (!result || typeof result.token !== 'string') throw new OperationError('ServiceError', 'Respuesta inválida del servidor');
        holdElevation(result.token, answer.staffId);
        await shop.setRequirePin(true);
        setNotice('Confirmación con PIN activada');
      } else {
        await ensureElevated();
        await shop.setRequirePin(false);
        setNotice('Confirmación con PIN desactivada');
      }
    });
  };

  // A team that could not be read is unknown, not empty.
  const teamFailed = failedRead(staffQuery);
  const shown = staff.filter((s) => passesStatus(s, status) && matchesStaffSearch(s, text));
  const personDialogOpen = open?.kind === 'person';

  return (
    <>
      <ErrorLine message={personDialogOpen ? null : error} />
      <Block title="Operaciones">
        <div className="card settings-card">
          {!isOwner && <Row className="settings-row-note" title={<span className="muted">{SOLO_ADMINISTRADOR}</span>} />}
          <Row title="Deshacer" description="Ventas y movimientos">
            <Switch
              checked={shop.allowUndo}
              label="Permitir deshacer"
              disabled={!isOwner}
              busy={busy === 'undo'}
              onChange={(on) => void change('undo', async () => {
                await ensureElevated();
                await shop.setAllowUndo(on);
              })}
            />
          </Row>
          <Row title="Precio de compra" description="Mostrar al editar artículos">
            <Switch
              checked={shop.allowPrecioCompra}
              label="Mostrar precio de compra"
              disabled={!isOwner}
              busy={busy === 'precio'}
              onChange={(on) => void change('precio', async () => {
                await ensureElevated();
                await shop.setAllowPrecioCompra(on);
              })}
            />
          </Row>
          <Row title="Confirmación con PIN" description="Pedir PIN al registrar ventas y cambios">
            <Switch
              checked={shop.requirePin}
              label="Confirmación con PIN"
              // Whether the owner has a PIN decides which way it turns on: unknown
              // until the team is read.
              disabled={!isOwner || staffQuery.data === undefined}
              busy={busy === 'pin'}
              onChange={turnPin}
            />
          </Row>
        </div>
      </Block>

      <Block title="Equipo">
        <div className="search-bar">
          <SearchBox value={text} onChange={setText} placeholder="Buscar por nombre, DNI o teléfono" label="Buscar personal" />
          <Button onClick={() => openPerson(null)}>
            <UserPlus size={16} aria-hidden="true" />
            Nueva persona
          </Button>
        </div>
        <FilterChips label="Estado del personal" chips={STATUS_CHIPS} value={status} onChange={setStatus} />
        <div className="card settings-card">
          {staffQuery.isPending ? (
            <div aria-busy="true">
              <span className="sr-only" role="status">Cargando equipo…</span>
              <SettingsSkeletonRows rows={3} />
            </div>
          ) : teamFailed ? (
            <div className="list-failed card-empty">
              <p className="error-line" role="alert">{errorMessage(teamFailed.error)}</p>
              <Button variant="ghost" onClick={teamFailed.retry}>
                <RotateCw size={16} aria-hidden="true" />
                {REINTENTAR}
              </Button>
            </div>
          ) : shown.length === 0 ? (
            <p className="list-empty muted card-empty">{staff.length === 0 ? 'Todavía no hay personal.' : 'Nadie coincide.'}</p>
          ) : (
            <div className="staff-list" role="group" aria-label="Equipo">
              {shown.map((s) => (
                <StaffRow key={s.id} member={s} pinRequired={shop.requirePin} onOpen={() => openPerson(s)} />
              ))}
            </div>
          )}
        </div>
      </Block>

      {open?.kind === 'person' && (
        <PersonDialog
          key={open.serial}
          member={open.member}
          pinRequired={shop.requirePin}
          onClose={() => setOpen(null)}
          onNotice={setNotice}
        />
      )}
      {open?.kind === 'ownerPin' && (
        <OwnerPinDialog
          onClose={() => setOpen(null)}
          onDone={() => {
            setOpen(null);
            setNotice('Confirmación con PIN activada');
          }}
        />
      )}
      <Notice text={notice} />
    </>
  );
}

function StaffRow({ member, pinRequired, onOpen }: { member: Staff; pinRequired: boolean; onOpen: () => void }) {
  const inactive = member.activo !== 1;
  const muted = [pinRequired ? roleLabel(member.role) : '', inactive ? 'Desactivada' : ''].filter(Boolean).join(' · ');
  return (
    <button type="button" className={inactive ? 'staff-row is-inactive' : 'staff-row'} onClick={onOpen}>
      <span className="staff-row-text">
        <strong className="staff-row-name">{fullName(member)}</strong>
        {muted && <span className="staff-row-meta muted">{muted}</span>}
      </span>
      <ChevronRight size={16} aria-hidden="true" className="staff-row-chevron" />
    </button>
  );
}
