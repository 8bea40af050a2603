// How names are written in the patients list: surname first (`apellido`, also for a
// missing or unreadable stored value) or given name first (`nombre`). Stored per
// installation; the list's order is always the service's.
import { useCallback, useEffect, useState } from 'react';
import { KEYS, storeGetQuiet, storeSet } from '../../ipc/clientStore';

export type ListView = 'apellido' | 'nombre';

export function readListView(stored: string | null | undefined): ListView {
  return stored === 'nombre' ? 'nombre' : 'apellido';
}

export function useListView(): [ListView, (v: ListView) => void] {
  const [view, setView] = useState<ListView>('apellido');
  useEffect(() => {
    let live = true;
    storeGetQuiet(KEYS.clienteListView).then((v) => live && setView(readListView(v)));
    return () => {
      live = false;
    };
  }, []);
  const choose = useCallback((v: ListView) => {
    setView(v);
    // A lost write only means the default view after a restart.
    storeSet(KEYS.clienteListView, v).catch(() => {});
  }, []);
  return [view, choose];
}
