export * as ops from './operations';
export * from './errors';
export * from './actor';
export * from './guarded';
export * from './clientStore';
export * from './offline';
export { captureAccessToken, setTransport, resetTransport } from './transport';
export type { BootDecision } from './operations';
