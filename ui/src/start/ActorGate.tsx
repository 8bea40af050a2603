// The acting-staff context of the running application: the active staff list, the
// current member, the elevation state, the lock, and the one actor prompt that
// runAsActor and ensureElevated open.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { Staff } from '../domain/records';
import * as ops from '../ipc/operations';
import {
  dropElevation, isElevated, isPinRequired, onCurrentStaffChange, onElevationChange,
  readCurrentStaff, writeCurrentStaff,
} from '../ipc/actor';
import { registerStaffPrompt, cancelledError, type StaffPromptAnswer, type StaffPromptRequest } from '../ipc/guarded';
import { queryKeys } from '../shell/queryKeys';
import { queries } from '../shell/queries';
import { useSucursal } from '../shell/SucursalProvider';
import { ActorPrompt } from './ActorPrompt';

export interface ActorContextValue {
  staff: Staff[];
  current: Staff | null;
  setCurrent(id: string): void;
  elevated: boolean;
  pinRequired: boolean;
  bloquear(): Promise<void>;
}

const ActorContext = createContext<ActorContextValue | null>(null);

export function useElevationState(): { elevated: boolean; pinRequired: boolean } {
  const elevated = useSyncExternalStore(onElevationChange, isElevated);
  const pinRequired = useSyncExternalStore(onElevationChange, isPinRequired);
  return { elevated, pinRequired };
}

interface Pending {
  request: StaffPromptRequest;
  resolve: (a: StaffPromptAnswer) => void;
  reject: (e: Error) => void;
  serial: number;
}

export async function lock(): Promise<void> {
  try {
    await ops.bloquear();
  } catch {
    // The lock never shows an error: the elevation is dropped here in any case.
  }
  dropElevation();
}

export function ActorGate({ children }: { children: ReactNode }) {
  const client = useQueryClient();
  const { opticaId } = useSucursal();
  const staffQuery = useQuery(queries.staffActive(opticaId));
  const staff = useMemo(() => (staffQuery.data ?? []).filter((s) => s.activo === 1 && !s.eliminado), [staffQuery.data]);

  const [currentId, setCurrentId] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    const load = () => {
      readCurrentStaff(opticaId).then((id) => live && setCurrentId(id));
    };
    load();
    const off = onCurrentStaffChange(load);
    return () => {
      live = false;
      off();
    };
  }, [opticaId]);
  const current = staff.find((s) => s.id === currentId) ?? null;

  const { elevated, pinRequired } = useElevationState();

  const [pending, setPending] = useState<Pending | null>(null);
  const serial = useRef(0);
  useEffect(() => {
    return registerStaffPrompt((request) => {
      // Opening a prompt reads the active staff again.
      client.invalidateQueries({ queryKey: queryKeys.staffActive(opticaId) });
      return new Promise<StaffPromptAnswer>((resolve, reject) => {
        setPending((prev) => {
          // One prompt at a time: an earlier request still open is cancelled.
          prev?.reject(cancelledError());
          serial.current += 1;
          return { request, resolve, reject, serial: serial.current };
        });
      });
    });
  }, [client, opticaId]);

  const setCurrent = useCallback((id: string) => {
    writeCurrentStaff(id, opticaId);
  }, [opticaId]);

  const value = useMemo<ActorContextValue>(
    () => ({ staff, current, setCurrent, elevated, pinRequired, bloquear: lock }),
    [staff, current, setCurrent, elevated, pinRequired],
  );

  return (
    <ActorContext.Provider value={value}>
      {children}
      {pending && (
        <ActorPrompt
          key={pending.serial}
          request={pending.request}
          staff={staff}
          currentId={currentId}
          onConfirm={(answer) => {
            setPending(null);
            pending.resolve(answer);
          }}
          onCancel={() => {
            setPending(null);
            pending.reject(cancelledError());
          }}
        />
      )}
    </ActorContext.Provider>
  );
}

export function useActor(): ActorContextValue {
  const ctx = useContext(ActorContext);
  if (!ctx) throw new Error('ActorGate missing');
  return ctx;
}
