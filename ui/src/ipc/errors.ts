// Errors of the operation protocol. The core answers failures as
// {"error": {"kind", "status", "message"}}; the page turns each into one of these so
// that screens show `message` as it comes and can tell a 401 from a 403.

export type ErrorKind = 'ServiceError' | 'ApiError' | 'InvalidFieldError' | 'TransportError';

export class OperationError extends Error {
  readonly kind: ErrorKind;
  readonly status: number | undefined;

  constructor(kind: ErrorKind, message: string, status?: number) {
    super(message);
    // The set-up wizard shows "<type>: <message>", so the kind is the error's name.
    this.name = kind;
    this.kind = kind;
    this.status = status;
  }
}

export const CANCELADO = 'Cancelado';
export const PICKER_NO_LISTO = 'Picker de PIN no está listo';
export const SIN_CONEXION = 'No hay conexión con el servidor.';

export function isCancelled(error: unknown): boolean {
  return error instanceof Error && error.message === CANCELADO;
}

// What the browser's own failures (storage, network, files) mean, in the shop's
// language: their messages are the browser's, in English, and name no next step.
const BROWSER_FAILURES: Record<string, string> = {
  QuotaExceededError: 'El navegador no tiene espacio para guardar los datos',
  SecurityError: 'El navegador no permite guardar datos en esta página',
  InvalidStateError: 'El almacenamiento del navegador no está disponible',
  UnknownError: 'El almacenamiento del navegador falló',
  NotAllowedError: 'El navegador no lo permitió',
  NotReadableError: 'No se pudo leer el archivo',
  NotFoundError: 'No se encontró lo pedido en el navegador',
  DataCloneError: 'El navegador no pudo copiar los datos',
  TimeoutError: 'El navegador tardó demasiado',
  AbortError: 'Se interrumpió la operación',
};

// A failure of the browser in Spanish, or null when the error is none of its own.
export function browserFailureText(error: unknown): string | null {
  if (error instanceof OperationError || !error || typeof error !== 'object') return null;
  const name = String((error as { name?: unknown }).name ?? '');
  if (name in BROWSER_FAILURES) return BROWSER_FAILURES[name];
  const message = String((error as { message?: unknown }).message ?? '');
  // fetch's failures are TypeErrors whose text differs per browser.
  if (name === 'TypeError' && /fetch|network|load failed/i.test(message)) return 'No hay conexión con el programa';
  return null;
}

export function errorMessage(error: unknown): string {
  const browser = browserFailureText(error);
  if (browser) return `${browser}.`;
  if (error instanceof Error) return error.message;
  return String(error);
}

export function errorText(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return String(error);
}
