// A fake operation client for tests: answers only the calls a test declared, and
// records (and refuses) every other one. The shared `afterEach` of the test setup
// fails the test when any call was not expected, so a screen cannot quietly call
// something the test did not declare, whether or not the test remembers to check.
import { setTransport, resetTransport, type Answer, type CallContext } from './transport';

export type FakeHandler = unknown | ((args: unknown[], ctx: CallContext) => unknown);

export interface FakeCall {
  name: string;
  args: unknown[];
  ctx: CallContext;
}

export class FakeOperationError {
  constructor(
    readonly kind: 'ServiceError' | 'ApiError' | 'InvalidFieldError',
    readonly message: string,
    readonly status?: number,
  ) {}
}

export interface FakeClient {
  calls: FakeCall[];
  unexpected: FakeCall[];
  on(name: string, handler: FakeHandler): FakeClient;
  callsOf(name: string): FakeCall[];
  assertNoUnexpected(): void;
  // Hands over the unexpected calls so far and forgets them: for a test that provokes
  // one on purpose and checks it itself.
  takeUnexpected(): FakeCall[];
  uninstall(): void;
}

// The client installed last (one per test), for the check after each test.
let installed: FakeClient | null = null;

// Run after every test: throws (failing the test) when the fake installed in it
// answered a call the test did not declare. Forgets the fake either way.
export function checkFakeAfterTest(): void {
  const fake = installed;
  installed = null;
  fake?.assertNoUnexpected();
}

export function installFakeClient(handlers: Record<string, FakeHandler> = {}): FakeClient {
  const table = new Map<string, FakeHandler>(Object.entries(handlers));
  const fake: FakeClient = {
    calls: [],
    unexpected: [],
    on(name, handler) {
      table.set(name, handler);
      return fake;
    },
    callsOf(name) {
      return fake.calls.filter((c) => c.name === name);
    },
    assertNoUnexpected() {
      if (fake.unexpected.length) {
        const names = fake.unexpected.map((c) => `${c.name}(${JSON.stringify(c.args)})`).join(', ');
        throw new Error(`Llamadas no esperadas: ${names}`);
      }
    },
    takeUnexpected() {
      return fake.unexpected.splice(0);
    },
    uninstall() {
      resetTransport();
    },
  };
  // A second fake in one test replaces the first; what the first saw still counts.
  const previous = installed;
  installed = fake;
  if (previous && previous.unexpected.length) fake.unexpected.push(...previous.unexpected);
  setTransport(async (name, args, ctx): Promise<Answer> => {
    const call = { name, args: structuredClone(args), ctx: { ...ctx } };
    fake.calls.push(call);
    if (!table.has(name)) {
      fake.unexpected.push(call);
      return { error: { kind: 'ServiceError', status: 500, message: `Llamada no esperada: ${name}` } };
    }
    const handler = table.get(name);
    try {
      const data = typeof handler === 'function' ? await (handler as (a: unknown[], c: CallContext) => unknown)(args, ctx) : handler;
      if (data instanceof FakeOperationError) {
        return { error: { kind: data.kind, status: data.status, message: data.message } };
      }
      return { data: data === undefined ? null : data, offline: false };
    } catch (e) {
      if (e instanceof FakeOperationError) return { error: { kind: e.kind, status: e.status, message: e.message } };
      throw e;
    }
  });
  return fake;
}
