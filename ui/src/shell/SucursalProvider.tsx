// The shop context: `me`, the active óptica and its settings, its branches and the
// active branch, and the operations that change them. It shows no error of its own:
// a failed read leaves the defaults ("Mi Óptica", nothing switched on, no branch).
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { Me, Optica, Sucursal } from '../domain/records';
import * as ops from '../ipc/operations';
import { setPinRequired, forgetCurrentStaff } from '../ipc/actor';
import {
  KEYS, activeOpticaIdNow, activeSucursalIdNow, forgetActiveIds, getActiveOpticaId, getActiveSucursalId,
  rememberActiveOpticaId, setActiveOpticaId, setActiveSucursalId, storeRemove,
} from '../ipc/clientStore';
import { queryKeys } from './queryKeys';
import { invalidateDataLists, refreshShop } from './queryClient';

export interface SucursalContextValue {
  me: Me | null;
  opticas: Optica[];
  activeOptica: Optica | null;
  opticaId: string | null;
  opticaNombre: string;
  opticaEmail: string;
  opticaTelefono: string;
  opticaRuc: string;
  allowUndo: boolean;
  allowPrecioCompra: boolean;
  requirePin: boolean;
  sucursales: Sucursal[];
  activeSucursal: Sucursal | null;
  sucursalId: string | null;
  // The branch list arrived and the active branch is chosen (or the óptica has none):
  // from here on the main area is not rebuilt for the branch.
  branchSettled: boolean;
  cloud: boolean;
  setActiveSucursal(id: string): Promise<void>;
  // `action`: the user action these calls are made as (shell/changes.ts), if any.
  addSucursal(nombre: string, action?: string): Promise<Sucursal>;
  renameSucursal(id: string, nombre: string, action?: string): Promise<Sucursal>;
  removeSucursal(id: string): Promise<void>;
  updateOpticaProfile(nombre: string, email: string, telefono: string): Promise<void>;
  setOpticaRuc(ruc: string): Promise<void>;
  updateSucursalContacto(id: string, direccion: string, telefono: string, action?: string): Promise<Sucursal>;
  setAllowUndo(on: boolean): Promise<void>;
  setAllowPrecioCompra(on: boolean): Promise<void>;
  setRequirePin(on: boolean): Promise<void>;
  switchOptica(id: string): Promise<void>;
  logout(): Promise<void>;
  refresh(): Promise<void>;
}

const SucursalContext = createContext<SucursalContextValue | null>(null);

export function activeOpticaOf(me: Me | null | undefined): Optica | null {
  if (!me || !me.opticas?.length) return null;
  return me.opticas.find((o) => o.id === me.activeOpticaId) ?? me.opticas[0];
}

// Removes what a sign-in left behind: the core clears its stored keys (session,
// active ids, every current-staff key); the page forgets its memory copies.
export async function clearSignedInState(): Promise<void> {
  forgetActiveIds();
  forgetCurrentStaff();
  await ops.clearSignedInState();
}

export function SucursalProvider({ cloud = false, children }: { cloud?: boolean; children: ReactNode }) {
  const client = useQueryClient();
  const meQuery = useQuery({ queryKey: queryKeys.me(), queryFn: () => ops.getMe() });
  const me = meQuery.data ?? null;
  const activeOptica = activeOpticaOf(me);

  const [storedOptica, setStoredOptica] = useState<string | null>(activeOpticaIdNow());
  const [storedSucursal, setStoredSucursal] = useState<string | null>(activeSucursalIdNow());
  useEffect(() => {
    getActiveOpticaId().then(setStoredOptica, () => {});
    getActiveSucursalId().then(setStoredSucursal, () => {});
  }, []);

  const opticaId = me?.activeOpticaId || activeOptica?.id || storedOptica || null;
  useEffect(() => {
    if (opticaId) rememberActiveOpticaId(opticaId);
  }, [opticaId]);

  const requirePinValue = !!activeOptica?.require_pin;
  useEffect(() => {
    if (me) setPinRequired(requirePinValue);
  }, [me, requirePinValue]);

  const sucursalesQuery = useQuery({
    queryKey: queryKeys.sucursales(opticaId),
    queryFn: () => ops.listSucursales(),
  });
  const sucursales = useMemo(() => sucursalesQuery.data ?? [], [sucursalesQuery.data]);

  // When the branch list arrives: the stored branch if listed, else the first one,
  // which is then stored.
  const [activeSucursalId, setActiveSucursalIdState] = useState<string | null>(null);
  useEffect(() => {
    if (!sucursalesQuery.data) return;
    const list = sucursalesQuery.data;
    if (list.length === 0) {
      // The choice also reads the core's own slot and may have to tell the core first,
      // so it is made here, after the list arrived, not while rendering.
      // eslint-disable-next-line react-hooks/set-state-in-effect
      setActiveSucursalIdState(null);
      return;
    }
    const stored = activeSucursalIdNow() ?? storedSucursal;
    const chosen = list.find((s) => s.id === stored) ?? list[0];
    if (chosen.id === stored) setActiveSucursalIdState(chosen.id);
    else setActiveSucursalId(chosen.id).catch(() => {}).finally(() => setActiveSucursalIdState(chosen.id));
  }, [sucursalesQuery.data, storedSucursal]);
  const activeSucursal = sucursales.find((s) => s.id === activeSucursalId) ?? null;

  const refresh = useCallback(() => refreshShop(client), [client]);
  const invalidateMe = useCallback(() => client.invalidateQueries({ queryKey: queryKeys.me() }), [client]);

  // The core reads its active branch from the store: the screens rebuilt for the new
  // branch must not read before the core knows it, or they would cache the old branch's
  // lists under the new branch.
  const setActiveSucursal = useCallback(async (id: string) => {
    try {
      await setActiveSucursalId(id);
    } finally {
      setActiveSucursalIdState(id);
    }
  }, []);

  const value = useMemo<SucursalContextValue>(() => ({
    me,
    opticas: me?.opticas ?? [],
    activeOptica,
    opticaId,
    opticaNombre: activeOptica?.nombre || 'Mi Óptica',
    opticaEmail: activeOptica?.email ?? '',
    opticaTelefono: activeOptica?.telefono ?? '',
    opticaRuc: activeOptica?.ruc ?? '',
    allowUndo: !!activeOptica?.allow_undo,
    allowPrecioCompra: !!activeOptica?.allow_precio_compra,
    requirePin: requirePinValue,
    sucursales,
    activeSucursal,
    // Before the branch list arrives, screens key their queries by the stored branch.
    sucursalId: activeSucursal?.id ?? (sucursalesQuery.data ? null : storedSucursal),
    branchSettled: !!sucursalesQuery.data && (!!activeSucursal || sucursalesQuery.data.length === 0),
    cloud,
    setActiveSucursal,
    async addSucursal(nombre, action) {
      const created = await ops.createSucursal.as(action)(nombre);
      // The branch exists from here on: a list that fails to read again must not
      // report the creation as failed (pressing again would create a second one).
      await refresh().catch(() => {});
      await setActiveSucursal(created.id);
      return created;
    },
    async renameSucursal(id, nombre, action) {
      const updated = await ops.updateSucursal.as(action)(id, nombre);
      await refresh();
      return updated;
    },
    async removeSucursal(id) {
      await ops.deleteSucursal(id);
      if ((activeSucursalIdNow() ?? storedSucursal) === id) {
        const next = await ops.resolveActiveSucursal();
        if (next) await setActiveSucursal(next.id);
        else setActiveSucursalIdState(null);
      }
      await refresh();
      await invalidateDataLists(client);
    },
    async updateOpticaProfile(nombre, email, telefono) {
      await Promise.all([
        ops.setOpticaNombre(nombre.trim()),
        ops.setOpticaEmail(email.trim()),
        ops.setOpticaTelefono(telefono.trim()),
      ]);
      await invalidateMe();
    },
    async setOpticaRuc(ruc) {
      await ops.setOpticaRuc(ruc.trim());
      await invalidateMe();
    },
    async updateSucursalContacto(id, direccion, telefono, action) {
      const updated = await ops.updateSucursalContacto.as(action)(id, {
        direccion: direccion.trim() === '' ? null : direccion.trim(),
        telefono: telefono.trim() === '' ? null : telefono.trim(),
      });
      await refresh();
      return updated;
    },
    async setAllowUndo(on) {
      await ops.setAllowUndo(on);
      await invalidateMe();
    },
    async setAllowPrecioCompra(on) {
      await ops.setAllowPrecioCompra(on);
      await invalidateMe();
      await invalidateDataLists(client);
    },
    async setRequirePin(on) {
      await ops.setRequirePin(on);
      setPinRequired(on);
      await invalidateMe();
    },
    async switchOptica(id) {
      await ops.selectOptica(id);
      await setActiveOpticaId(id);
      setStoredOptica(id);
      await refresh();
    },
    async logout() {
      await storeRemove(KEYS.forceLocal).catch(() => {});
      await ops.logout();
      await clearSignedInState();
      window.location.reload();
    },
    refresh,
  }), [me, activeOptica, opticaId, requirePinValue, sucursales, sucursalesQuery.data, activeSucursal, cloud, setActiveSucursal, refresh, invalidateMe, client, storedSucursal]);

  return <SucursalContext.Provider value={value}>{children}</SucursalContext.Provider>;
}

export function useSucursal(): SucursalContextValue {
  const ctx = useContext(SucursalContext);
  if (!ctx) throw new Error('SucursalProvider missing');
  return ctx;
}
