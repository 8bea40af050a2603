// The óptica's own data (/cuenta/opticas): name, e-mail, phone and RUC, saved together.
// "Guardar" is offered only when something changed: the trimmed texts, or the digits
// of the phone (regrouping the same digits is no change).
import { useState, type FormEvent } from 'react';
import { Link } from 'react-router';
import { formatPhone, normalizePhone } from '../../domain/phone';
import { checkRuc } from '../../domain/ruc';
import { ensureElevated } from '../../ipc/guarded';
import { errorText } from '../../ipc/errors';
import { useSucursal } from '../../shell/SucursalProvider';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { Notice } from '../../common/Notice';
import { PhoneInput } from '../../common/PhoneInput';
import { useBusyAction } from '../../common/useBusyAction';
import { Block } from './Settings';
import { showAccountNotice, useAccountNotice } from './accountNotice';

export const NOMBRE_OBLIGATORIO = 'El nombre de la óptica es obligatorio.';
export const REVISA_CORREO = 'Revisa el correo electrónico.';
export const TELEFONO_INVALIDO = 'Teléfono inválido';
const NOTICE_MS = 2500;

// local part @ domain . suffix, each at least one character, no blanks nor a second @.
export function isEmailLike(text: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(text);
}

const digits = (text: string) => text.replace(/\D/g, '');

export function OpticaPage() {
  const shop = useSucursal();
  const [nombre, setNombre] = useState(shop.opticaNombre);
  const [email, setEmail] = useState(shop.opticaEmail);
  const [telefono, setTelefono] = useState(formatPhone(shop.opticaTelefono));
  const [ruc, setRuc] = useState(shop.opticaRuc);
  const [storedRuc, setStoredRuc] = useState(shop.opticaRuc);
  if (storedRuc !== shop.opticaRuc) {
    setRuc(shop.opticaRuc);
    setStoredRuc(shop.opticaRuc);
  }
  const { busy, error, setError, run, isRunning } = useBusyAction();
  const notice = useAccountNotice();

  // Each field follows its stored value whenever that changes.
  const [stored, setStored] = useState({ nombre: shop.opticaNombre, email: shop.opticaEmail, telefono: shop.opticaTelefono });
  if (stored.nombre !== shop.opticaNombre || stored.email !== shop.opticaEmail || stored.telefono !== shop.opticaTelefono) {
    if (stored.nombre !== shop.opticaNombre) setNombre(shop.opticaNombre);
    if (stored.email !== shop.opticaEmail) setEmail(shop.opticaEmail);
    if (stored.telefono !== shop.opticaTelefono) setTelefono(formatPhone(shop.opticaTelefono));
    setStored({ nombre: shop.opticaNombre, email: shop.opticaEmail, telefono: shop.opticaTelefono });
  }

  const rucChanged = digits(ruc) !== shop.opticaRuc || /[^0-9 .-]/.test(ruc);
  const profileChanged =
    nombre.trim() !== shop.opticaNombre || email.trim() !== shop.opticaEmail || digits(telefono) !== digits(shop.opticaTelefono);
  const changed = profileChanged || rucChanged;

  const save = async (e?: FormEvent) => {
    e?.preventDefault();
    if (!changed || isRunning()) return;
    if (nombre.trim() === '') return setError(NOMBRE_OBLIGATORIO);
    if (email.trim() !== '' && !isEmailLike(email.trim())) return setError(REVISA_CORREO);
    // The three values are stored by three calls at once: a phone the core would
    // refuse is caught here, so a save never stores the name without the phone.
    if (normalizePhone(telefono) === undefined) return setError(TELEFONO_INVALIDO);
    const checked = checkRuc(ruc);
    if ('error' in checked) return setError(checked.error);
    await run(
      async () => {
        await ensureElevated();
        if (profileChanged) await shop.updateOpticaProfile(nombre.trim(), email.trim(), telefono.trim());
        if (rucChanged) await shop.setOpticaRuc(checked.ruc);
        showAccountNotice('Datos guardados', NOTICE_MS);
      },
      { silentCancel: true, describe: errorText },
    );
  };

  return (
    <>
      <Block title="Datos">
        <form className="card account-form" onSubmit={save} noValidate>
          <div className="field">
            <label htmlFor="optica-nombre">Nombre</label>
            <input id="optica-nombre" type="text" autoComplete="organization" value={nombre} onChange={(e) => setNombre(e.target.value)} />
          </div>
          <div className="field">
            <label htmlFor="optica-email">Correo</label>
            <input id="optica-email" type="email" autoComplete="email" placeholder="opcional" value={email} onChange={(e) => setEmail(e.target.value)} />
          </div>
          <div className="field">
            <label htmlFor="optica-telefono">Teléfono</label>
            <PhoneInput id="optica-telefono" autoComplete="tel" value={telefono} onChange={setTelefono} />
          </div>
          <div className="field">
            <label htmlFor="optica-ruc">RUC</label>
            <input id="optica-ruc" type="text" inputMode="numeric" autoComplete="off" placeholder="11 dígitos, se imprime en las notas" value={ruc} onChange={(e) => setRuc(e.target.value)} />
          </div>
          <ErrorLine message={error} />
          <div className="form-buttons">
            <Button type="submit" loading={busy} disabled={!changed}>Guardar</Button>
          </div>
        </form>
      </Block>
      <p className="account-footnote muted">
        Para más locales, crea sucursales. <Link to="/cuenta/sucursales">Ir a sucursales</Link>
      </p>
      <Notice text={notice} />
    </>
  );
}
