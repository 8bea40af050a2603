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

export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

export function errorText(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return String(error);
}
