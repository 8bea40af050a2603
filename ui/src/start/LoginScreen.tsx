// Sign-in with e-mail and password (remote backend only).
import { useRef, useState, type FormEvent } from 'react';
import { FullWindowCard } from '../common/FullWindowCard';
import { Button } from '../common/Button';
import { ErrorLine } from '../common/ErrorLine';
import * as ops from '../ipc/operations';
import { KEYS, storeRemove } from '../ipc/clientStore';
import { errorMessage } from '../ipc/errors';

export function LoginScreen({ onDone }: { onDone: () => void }) {
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (running.current) return;
    if (email.trim() === '' || password === '') {
      setError('Ingresa correo y contraseña.');
      return;
    }
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      await storeRemove(KEYS.forceLocal);
      await ops.useRemoteBackend();
      await ops.login(email.trim(), password);
      onDone();
    } catch (err) {
      setError(errorMessage(err));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <FullWindowCard title="Iniciar sesión" lead="Entra con tu cuenta para ver el stock de tu óptica.">
      <form className="fw-form" onSubmit={submit} noValidate>
        <div className="field">
          <label htmlFor="login-email">Correo</label>
          <input id="login-email" type="email" name="username" autoComplete="username" autoFocus value={email} onChange={(e) => setEmail(e.target.value)} />
        </div>
        <div className="field">
          <label htmlFor="login-password">Contraseña</label>
          <input id="login-password" type="password" name="password" autoComplete="current-password" value={password} onChange={(e) => setPassword(e.target.value)} />
        </div>
        <ErrorLine message={error} />
        <Button type="submit" loading={busy} className="fw-submit" onClick={undefined}>
          Entrar
        </Button>
      </form>
    </FullWindowCard>
  );
}
