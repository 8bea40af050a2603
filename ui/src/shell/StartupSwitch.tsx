// Decides which full-window screen to show: runs the boot decision when first shown
// and again each time a full-window screen reports completion.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import * as ops from '../ipc/operations';
import { errorMessage } from '../ipc/errors';
import { setOffline } from '../ipc/offline';
import { setPinRequired } from '../ipc/actor';
import { rememberActiveOpticaId } from '../ipc/clientStore';
import { LoadingScreen } from './LoadingScreen';
import { FailureScreen } from './FailureScreen';
import { LoginScreen } from '../start/LoginScreen';
import { SetupWizard } from '../start/SetupWizard';
import { OpticaPicker } from '../start/OpticaPicker';
import { OwnerPinScreen } from '../start/OwnerPinScreen';

type State =
  | { kind: 'boot' }
  | { kind: 'failed'; error: string }
  | { kind: 'login' | 'picker' | 'pin' }
  | { kind: 'setup'; remote: boolean }
  | { kind: 'app'; remote: boolean };

export function StartupSwitch({ renderApp }: { renderApp: (remote: boolean) => ReactNode }) {
  const [state, setState] = useState<State>({ kind: 'boot' });
  const run = useRef(0);

  // Asks the core which state the page starts in; the first answer is awaited on the
  // loading screen already shown, a later one (after a session screen) shows it again.
  const ask = useCallback(async () => {
    const serial = ++run.current;
    try {
      const d = await ops.decideBoot();
      if (serial !== run.current) return;
      if (typeof d?.offline === 'boolean') setOffline(d.offline);
      if (typeof d?.requirePin === 'boolean') setPinRequired(d.requirePin);
      if (typeof d?.activeOpticaId === 'string' && d.activeOpticaId) rememberActiveOpticaId(d.activeOpticaId);
      const kind = d?.kind;
      switch (kind) {
        case 'app':
          setState({ kind: 'app', remote: !!d.remote });
          break;
        case 'setup':
          setState({ kind, remote: !!d.remote });
          break;
        case 'login':
        case 'picker':
        case 'pin':
          setState({ kind });
          break;
        default:
          setState({ kind: 'failed', error: `Respuesta de inicio desconocida: ${JSON.stringify(d)}` });
      }
    } catch (e) {
      if (serial === run.current) setState({ kind: 'failed', error: errorMessage(e) });
    }
  }, []);

  const decide = useCallback(() => {
    setState({ kind: 'boot' });
    return ask();
  }, [ask]);

  useEffect(() => {
    // The state is set only once the core answered, after an await.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    ask();
  }, [ask]);

  switch (state.kind) {
    case 'boot':
      return <LoadingScreen />;
    case 'failed':
      return <FailureScreen error={state.error} />;
    case 'login':
      return <LoginScreen onDone={decide} />;
    case 'setup':
      return <SetupWizard remote={state.remote} onDone={decide} />;
    case 'picker':
      return <OpticaPicker onDone={decide} />;
    case 'pin':
      return <OwnerPinScreen onDone={decide} />;
    case 'app':
      return <>{renderApp(state.remote)}</>;
  }
}
