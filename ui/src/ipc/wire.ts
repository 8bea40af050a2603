// The shapes of one operation call on the wire: what goes with a call besides its
// arguments, the answer envelope, and a transport that moves one call. A leaf module
// (it imports nothing): the transports (transport.ts, engine/) and the pieces that
// build a call's context all speak these shapes without importing one another.

export interface CallContext {
  actorId?: string;
  actorPin?: string;
  elevationToken?: string;
  idempotencyKey?: string;
}

export interface Answer {
  data?: unknown;
  error?: { kind?: string; status?: number; message?: string };
  offline?: boolean;
  elevationRefreshed?: boolean;
}

export type Transport = (name: string, args: unknown[], ctx: CallContext) => Promise<Answer>;
