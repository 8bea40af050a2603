// Keys that name one user action for the multi-shop service. When an answer is lost
// (the service was slow, the network dropped) the page cannot know whether the write
// was applied; the person presses again, and the service must answer the first result
// instead of applying it a second time. So every call made as an action carries
// `idempotencyKey` = "<action>:<hash of name and arguments>":
//   - the same action repeated with the same arguments sends the same keys (the
//     service answers what it applied);
//   - a changed form sends other keys (another request, applied as such);
//   - the action's id is renewed only after it succeeds, so an identical later sale
//     is a new sale.
// The action's id travels with each call (the change hook, shell/changes.ts, hands it
// to its work, which passes it to each operation: `createGafa.as(action)`), never
// through a variable that outlives an `await`: two actions running at once (a sale
// saved while a patient's record is saved in another dialog) would take each other's
// key for the calls after their first wait.
// The core sends the key only with writes and only to the multi-shop service.
import type { CallContext } from './wire';

export function newActionId(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

// 53-bit hash (two 32-bit FNV-1a lanes): it only tells requests of one action apart.
function requestHash(text: string): string {
  let h1 = 0x811c9dc5;
  let h2 = 0x01000193 ^ text.length;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 0x01000193);
    h2 = Math.imul(h2 ^ c, 0x5bd1e995);
  }
  return ((h2 >>> 0) & 0x1fffff).toString(16).padStart(6, '0') + (h1 >>> 0).toString(16).padStart(8, '0');
}

// `ctx` for the call `name(args)` made as the action `actionId` (none: a call outside
// any action, sent without a key).
export function withActionKey(ctx: CallContext, actionId: string | null | undefined, name: string, args: unknown[]): CallContext {
  if (!actionId) return ctx;
  let text: string;
  try {
    text = JSON.stringify([name, args]);
  } catch {
    return ctx;  // arguments that cannot be written out cannot be sent either
  }
  return { ...ctx, idempotencyKey: `${actionId}:${requestHash(text)}` };
}
