// The page root: theme provider, shortcut provider, start-up switch; inside the `app`
// state the data cache, the shop context, the acting-staff context and the router.
import { useEffect, useMemo, useState } from 'react';
import { QueryClientProvider } from '@tanstack/react-query';
import { RouterProvider, createBrowserRouter, createMemoryRouter } from 'react-router';
import { ThemeProvider } from './ThemeProvider';
import { ShortcutProvider } from './ShortcutProvider';
import { StartupSwitch } from './StartupSwitch';
import { SucursalProvider } from './SucursalProvider';
import { ActorGate } from '../start/ActorGate';
import { createQueryClient } from './queryClient';
import { DATA_CHANGED_EVENT } from '../ipc/engine/protocol';
import { routes } from './routes';
import type { ThemeId } from './theme';
import type { Overrides } from './shortcuts';

function RunningApp({ remote, initialPath }: { remote: boolean; initialPath?: string }) {
  const [client] = useState(createQueryClient);
  const router = useMemo(
    () => (initialPath ? createMemoryRouter(routes, { initialEntries: [initialPath] }) : createBrowserRouter(routes)),
    [initialPath],
  );
  // Another tab of the page without install changed the shop: every list is read
  // again, as after a change of this tab's own; a restored copy starts the page anew.
  useEffect(() => {
    const onChange = (event: Event) => {
      if ((event as CustomEvent<{ restored?: boolean }>).detail?.restored) window.location.reload();
      else void client.invalidateQueries();
    };
    window.addEventListener(DATA_CHANGED_EVENT, onChange);
    return () => window.removeEventListener(DATA_CHANGED_EVENT, onChange);
  }, [client]);
  return (
    <QueryClientProvider client={client}>
      <SucursalProvider cloud={remote}>
        <ActorGate>
          <RouterProvider router={router} />
        </ActorGate>
      </SucursalProvider>
    </QueryClientProvider>
  );
}

export interface AppRootProps {
  theme: ThemeId;
  shortcuts: Overrides;
  // Tests start at a path in memory instead of the browser's address.
  initialPath?: string;
}

export function AppRoot({ theme, shortcuts, initialPath }: AppRootProps) {
  return (
    <ThemeProvider initial={theme}>
      <ShortcutProvider initial={shortcuts}>
        <StartupSwitch renderApp={(remote) => <RunningApp remote={remote} initialPath={initialPath} />} />
      </ShortcutProvider>
    </ThemeProvider>
  );
}
