// The laboratory, promised day and cost of a lab order: the fields of "Nuevo encargo"
// and "Editar encargo". The cost is shown only to whoever may see purchase prices (the
// same rule as an item's purchase price), and sent only when typed, so a salesperson's
// change never touches it.
import { useState } from 'react';
import type { Encargo, EncargoDetalles } from '../../domain/records';
import { useProveedores } from '../../shell/queries';
import { useSucursal } from '../../shell/SucursalProvider';
import { useActor } from '../../start/ActorGate';

export const COSTO_INVALIDO = 'Escribe un costo de 0 o más, o déjalo vacío';

// Purchase prices show to the owner, under the owner window, with the shop's switch on.
export function useCanSeeCost(): boolean {
  const { allowPrecioCompra } = useSucursal();
  const { current, elevated } = useActor();
  return (current?.role ?? 'dueno') === 'dueno' && elevated && allowPrecioCompra;
}

export interface EncargoDetallesState {
  proveedorId: string;
  fecha: string;
  costo: string;
  costoTouched: boolean;
}

export function useEncargoDetalles(encargo?: Encargo) {
  const canSeeCost = useCanSeeCost();
  // Once shown in this dialog the cost stays, even if the owner window closes meanwhile.
  const [costShown] = useState(canSeeCost);
  const [state, setState] = useState<EncargoDetallesState>({
    proveedorId: encargo?.proveedor_id ?? '',
    fecha: encargo?.fecha_prometida ?? '',
    costo: encargo?.costo != null ? String(encargo.costo) : '',
    costoTouched: false,
  });
  const costoValue = state.costo.trim() === '' ? null : Number(state.costo);
  const costoBad = state.costoTouched && costoValue !== null && !(Number.isFinite(costoValue) && costoValue >= 0);
  const showCost = costShown || canSeeCost;

  // What a save sends: a new order everything given; a change only what differs.
  const detalles = (): EncargoDetalles => {
    const out: EncargoDetalles = {};
    const proveedor = state.proveedorId || null;
    const fecha = state.fecha || null;
    if (!encargo ? proveedor !== null : proveedor !== (encargo.proveedor_id ?? null)) out.proveedor_id = proveedor;
    if (!encargo ? fecha !== null : fecha !== (encargo.fecha_prometida ?? null)) out.fecha_prometida = fecha;
    if (showCost && state.costoTouched && (!encargo || costoValue !== (encargo.costo ?? null))) {
      if (encargo || costoValue !== null) out.costo = costoValue;
    }
    return out;
  };
  return { state, setState, costoBad, showCost, detalles };
}

export function EncargoDetallesFields({ id, form }: { id: string; form: ReturnType<typeof useEncargoDetalles> }) {
  const { state, setState, costoBad, showCost } = form;
  const proveedores = useProveedores();
  const list = proveedores.data ?? [];
  // An order keeps a laboratory that was later removed from the list: still offered.
  const missing = state.proveedorId !== '' && !list.some((p) => p.id === state.proveedorId);
  return (
    <div className="field-row encargo-detalles">
      <div className="field">
        <label htmlFor={`${id}-lab`}>Laboratorio</label>
        <select id={`${id}-lab`} value={state.proveedorId} onChange={(e) => setState((s) => ({ ...s, proveedorId: e.target.value }))}>
          <option value="">Sin laboratorio</option>
          {missing && <option value={state.proveedorId}>Proveedor anterior</option>}
          {list.map((p) => (
            <option key={p.id} value={p.id}>
              {p.nombre}
            </option>
          ))}
        </select>
      </div>
      <div className="field">
        <label htmlFor={`${id}-fecha`}>Fecha prometida</label>
        <input id={`${id}-fecha`} type="date" value={state.fecha} onChange={(e) => setState((s) => ({ ...s, fecha: e.target.value }))} />
      </div>
      {showCost && (
        <div className="field">
          <label htmlFor={`${id}-costo`}>Costo (S/)</label>
          <input
            id={`${id}-costo`}
            type="number"
            inputMode="decimal"
            step={0.01}
            min={0}
            value={state.costo}
            placeholder="Sin dato"
            aria-invalid={costoBad || undefined}
            onChange={(e) => setState((s) => ({ ...s, costo: e.target.value, costoTouched: true }))}
          />
        </div>
      )}
    </div>
  );
}
