// The browser's own failures reach a person in Spanish; the core's messages pass as they are.
import { describe, expect, it } from 'vitest';
import { OperationError, errorMessage } from './errors';

describe('error messages', () => {
  it.each([
    [new DOMException('The quota has been exceeded.', 'QuotaExceededError'), 'El navegador no tiene espacio para guardar los datos.'],
    [new DOMException('The operation is insecure.', 'SecurityError'), 'El navegador no permite guardar datos en esta página.'],
    [new TypeError('Failed to fetch'), 'No hay conexión con el programa.'],
    [new TypeError('NetworkError when attempting to fetch resource.'), 'No hay conexión con el programa.'],
    [new OperationError('ServiceError', 'Venta no encontrada'), 'Venta no encontrada'],
    [new Error('Cancelado'), 'Cancelado'],
  ])('%s', (error, want) => expect(errorMessage(error)).toBe(want));
});
