// The close of a day not closed yet: the cash the member counts in the drawer against
// the cash expected, the difference as it is typed, a note, and "Cerrar caja".
import { useId, useState } from 'react';
import { Lock } from 'lucide-react';
import type { CajaDia, CierreCaja } from '../../domain/records';
import { formatMoney, roundMoney } from '../../domain/money';
import { cerrarCaja } from '../../ipc/operations';
import { errorMessage, isCancelled } from '../../ipc/errors';
import { useChange } from '../../shell/changes';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { NumberInput } from '../../common/NumberInput';
import { differenceLabel, signedMoney } from '../../print/cierreCaja';

export function CierreForm({ caja, sucursalId, onClosed }: { caja: CajaDia; sucursalId: string | null; onClosed: (c: CierreCaja) => void }) {
  const id = useId();
  const [contado, setContado] = useState(0);
  const [nota, setNota] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const close = useChange(cerrarCaja, 'caja', { waitForLists: true });
  const diferencia = roundMoney(contado - caja.esperado_efectivo);

  const submit = async () => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      onClosed(await close({ sucursalId, dia: caja.dia, contado, nota }));
    } catch (err) {
      if (!isCancelled(err)) setError(errorMessage(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      className="caja-cierre card"
      aria-label="Cerrar caja"
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <h2 className="block-title">Cierre</h2>
      <dl className="caja-sums">
        <div><dt>Efectivo esperado</dt><dd>{formatMoney(caja.esperado_efectivo)}</dd></div>
      </dl>
      <div className="field">
        <label htmlFor={`${id}-contado`}>Efectivo contado</label>
        <NumberInput id={`${id}-contado`} min={0} step="0.01" value={contado} onChange={(v) => setContado(Math.max(0, v))} />
      </div>
      <dl className="caja-sums">
        <div className={`is-diferencia diferencia-${differenceLabel(diferencia).toLowerCase()}`}>
          <dt>{`Diferencia · ${differenceLabel(diferencia)}`}</dt>
          <dd>{signedMoney(diferencia)}</dd>
        </div>
      </dl>
      <div className="field">
        <label htmlFor={`${id}-nota`}>Nota</label>
        <textarea id={`${id}-nota`} rows={2} maxLength={500} value={nota} onChange={(e) => setNota(e.target.value)} placeholder="Vuelto, retiros, lo que explique la diferencia…" />
      </div>
      <ErrorLine message={error} />
      <Button type="submit" loading={busy} disabled={caja.cierre_posterior}>
        <Lock size={16} aria-hidden="true" />
        Cerrar caja
      </Button>
    </form>
  );
}
