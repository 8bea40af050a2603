// Moves one operation call to the core and back: POST /ipc/<name> with
// {"args", "ctx"} to the host, or the same call to the core inside the page when no
// host answers (./engine/; decided once, at the first call). Owns the access token of `zelmora serve` (taken from the page's
// address once, then kept in sessionStorage) and the pluggable transport that tests
// replace with a fake. Answers' side flags (`offline`, `elevationRefreshed`) are
// handed to the listeners registered here before the result is returned.
import { OperationError, SIN_CONEXION, type ErrorKind } from './errors';
import type { Answer, CallContext, Transport } from './wire';

export type { Answer, CallContext, Transport } from './wire';

const TOKEN_KEY = 'zelmora_token';

let token: string | null = null;

// Reads ?token= once and removes it from the visible address, so the credential is
// not left in the history or copied along with a link.
export function captureAccessToken(loc: Location = window.location, hist: History = window.history): void {
  try {
    const url = new URL(loc.href);
    const fromUrl = url.searchParams.get('token');
    if (fromUrl) {
      token = fromUrl;
      sessionStorage.setItem(TOKEN_KEY, fromUrl);
      url.searchParams.delete('token');
      hist.replaceState(hist.state, '', url.pathname + url.search + url.hash);
    } else {
      token = sessionStorage.getItem(TOKEN_KEY);
    }
  } catch {
    // No sessionStorage (or no window): the desktop host needs no token.
  }
}

export function accessToken(): string | null {
  return token;
}

export const httpTransport: Transport = async (name, args, ctx) => {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  let response: Response;
  try {
    response = await fetch(`/ipc/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers,
      body: JSON.stringify({ args, ctx }),
    });
  } catch {
    throw new OperationError('TransportError', SIN_CONEXION);
  }
  if (response.status === 401) throw new OperationError('ApiError', 'Acceso no autorizado', 401);
  if (!response.ok) throw new OperationError('TransportError', `${SIN_CONEXION} (HTTP ${response.status})`, response.status);
  try {
    return (await response.json()) as Answer;
  } catch {
    throw new OperationError('TransportError', 'Respuesta inválida del servidor');
  }
};

// Whether a host answers /ipc/: the desktop window and `zelmora serve` do; a static
// file server (the page hosted on its own) has nothing there and answers 404, 405 or
// 501, or the page's own index.html, or the request fails. A host that refuses the
// call (401: a wrong or missing token) is a host: its refusal is shown, and no empty
// shop is opened in the page behind the user's back.
export async function hostAnswers(): Promise<boolean> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  let response: Response;
  try {
    response = await fetch('/ipc/backend.state', { method: 'POST', headers, body: JSON.stringify({ args: [], ctx: {} }) });
  } catch {
    return false;
  }
  if ([404, 405, 501].includes(response.status)) return false;
  if (response.ok && !(response.headers.get('Content-Type') ?? '').includes('json')) return false;
  return true;
}

let chosen: Promise<Transport> | null = null;
let inPage = false;

async function chooseTransport(): Promise<Transport> {
  // The desktop window (app://) and a page opened with a `zelmora serve` token have a
  // host for certain: no request is spent asking at start-up. A wrong token still
  // shows its 401 through the first real call.
  if (location.protocol === 'app:' || token) return httpTransport;
  if (await hostAnswers()) return httpTransport;
  inPage = true;
  const { inPageTransport } = await import('./engine/inPage');
  return inPageTransport;
}

// Whether the core runs inside this page (no host answered): there is no service
// to look after then, and the page's own storage holds the shop.
export function runsInPage(): boolean {
  return inPage;
}

export const autoTransport: Transport = async (name, args, ctx) => {
  chosen ??= chooseTransport();
  return (await chosen)(name, args, ctx);
};

let transport: Transport = autoTransport;

export function setTransport(next: Transport): void {
  transport = next;
}

export function resetTransport(): void {
  transport = httpTransport;
}

type AnswerListener = (answer: Answer) => void;
const answerListeners = new Set<AnswerListener>();

export function onAnswer(listener: AnswerListener): () => void {
  answerListeners.add(listener);
  return () => answerListeners.delete(listener);
}

const KINDS: ErrorKind[] = ['ServiceError', 'ApiError', 'InvalidFieldError'];

export async function send(name: string, args: unknown[], ctx: CallContext): Promise<unknown> {
  const answer = await transport(name, args, ctx);
  for (const l of answerListeners) l(answer);
  if (answer.error) {
    const e = answer.error;
    const kind = KINDS.includes(e.kind as ErrorKind) ? (e.kind as ErrorKind) : 'ServiceError';
    throw new OperationError(kind, e.message ?? 'Error desconocido', e.status);
  }
  return answer.data === undefined ? null : answer.data;
}
