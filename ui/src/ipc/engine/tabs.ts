// One writer per site: the messages between the tabs' workers (BroadcastChannel
// "zelmora-core"). Every tab of the site has its own worker; the one holding the Web
// Lock "zelmora-owner" (the owner) opens the shop and answers every tab's calls, one
// at a time in the order they reach it. The others (followers) forward their page's
// calls to it and hand back its answers, so no tab ever writes from a copy of its own.
//
//   follower -> all   {t:'who'}                          who owns the shop now?
//   owner    -> all   {t:'owner', owner}                 ready to answer (at start, on 'who')
//   follower -> owner {t:'call', tab, id, call}          one call (`id` per follower tab)
//   owner    -> tab   {t:'started', tab, id, owner}      the call has begun (may now write)
//   owner    -> tab   {t:'answer', tab, id, owner, answer}
//   owner    -> all   {t:'changed', from}                the shop changed (lists read again)
//
// A call sent before any owner is ready, or to an owner that closed before starting
// it, is sent again to the next owner when it announces itself; the owner ignores a
// call it already has and answers again one it already answered (a resend crossing the
// answer). A call an owner started but never answered (its tab closed meanwhile) may or
// may not have been stored: it fails with OWNER_CLOSED instead of running twice.
import type { Answer, CallContext } from '../wire';

export const CHANNEL = 'zelmora-core';
export const OWNER_LOCK = 'zelmora-owner';

export const OWNER_CLOSED =
  'La pestaña que guardaba la óptica se cerró mientras hacía esta operación. Revise si quedó registrada antes de repetirla';

export interface ForwardedCall {
  name: string;
  args: unknown[];
  ctx: CallContext;
}

export type TabMessage =
  | { t: 'who' }
  | { t: 'owner'; owner: string }
  | { t: 'call'; tab: string; id: number; call: ForwardedCall }
  | { t: 'started'; tab: string; id: number; owner: string }
  | { t: 'answer'; tab: string; id: number; owner: string; answer: Answer }
  | { t: 'changed'; from: string; restored?: boolean };

interface Pending {
  call: ForwardedCall;
  startedBy: string | null;
  resolve: (answer: Answer) => void;
}

// A follower's side: its page's calls on their way to the owner.
export class Forwarder {
  private pending = new Map<number, Pending>();
  private next = 1;
  owner: string | null = null;

  constructor(
    readonly tab: string,
    private readonly post: (message: TabMessage) => void,
  ) {}

  // Asks who owns the shop (at start): the owner's announcement sends what waits.
  hello(): void {
    this.post({ t: 'who' });
  }

  send(call: ForwardedCall): Promise<Answer> {
    const id = this.next++;
    return new Promise<Answer>((resolve) => {
      this.pending.set(id, { call, startedBy: null, resolve });
      this.post({ t: 'call', tab: this.tab, id, call });
    });
  }

  // A message on the channel; those for other tabs are ignored.
  handle(message: TabMessage): void {
    if (message.t === 'owner') {
      this.ownerIs(message.owner);
      return;
    }
    if ((message.t !== 'started' && message.t !== 'answer') || message.tab !== this.tab) return;
    const p = this.pending.get(message.id);
    if (!p) return;
    if (message.t === 'started') {
      p.startedBy = message.owner;
      return;
    }
    this.pending.delete(message.id);
    p.resolve(message.answer);
  }

  // A new owner: what it cannot have begun is sent to it; what a closed owner began
  // and never answered fails (it may have been stored).
  private ownerIs(owner: string): void {
    if (this.owner === owner) return;
    this.owner = owner;
    for (const [id, p] of this.pending) {
      if (p.startedBy !== null && p.startedBy !== owner) {
        this.pending.delete(id);
        p.resolve({ error: { kind: 'ServiceError', message: OWNER_CLOSED } });
      } else if (p.startedBy === null) {
        this.post({ t: 'call', tab: this.tab, id, call: p.call });
      }
    }
  }

  // This tab becomes the owner: its waiting calls are its own to run, in order; those
  // a closed owner began fail as above.
  takeOver(): { call: ForwardedCall; resolve: (answer: Answer) => void }[] {
    const mine: { call: ForwardedCall; resolve: (answer: Answer) => void }[] = [];
    for (const p of this.pending.values()) {
      if (p.startedBy !== null) p.resolve({ error: { kind: 'ServiceError', message: OWNER_CLOSED } });
      else mine.push({ call: p.call, resolve: p.resolve });
    }
    this.pending.clear();
    this.owner = this.tab;
    return mine;
  }

  get waiting(): number {
    return this.pending.size;
  }
}

// How many answered calls the owner remembers, to answer a resend again.
const REMEMBERED = 500;

// The owner's side: other tabs' calls into its one queue, each once.
export class OwnerDesk {
  private seen = new Map<string, Answer | null>();

  constructor(
    readonly owner: string,
    private readonly post: (message: TabMessage) => void,
    // Runs one call of tab `tab` in the owner's queue; `started` is called when it begins.
    private readonly enqueue: (call: ForwardedCall, started: () => void, tab: string) => Promise<Answer>,
  ) {}

  announce(): void {
    this.post({ t: 'owner', owner: this.owner });
  }

  changed(from: string, restored = false): void {
    this.post(restored ? { t: 'changed', from, restored } : { t: 'changed', from });
  }

  handle(message: TabMessage): void {
    if (message.t === 'who') {
      this.announce();
      return;
    }
    if (message.t !== 'call') return;
    const { tab, id } = message;
    const key = `${tab}:${id}`;
    if (this.seen.has(key)) {
      const answer = this.seen.get(key);
      if (answer) this.post({ t: 'answer', tab, id, owner: this.owner, answer });
      return;
    }
    this.seen.set(key, null);
    void this.enqueue(message.call, () => this.post({ t: 'started', tab, id, owner: this.owner }), tab).then((answer) => {
      this.seen.set(key, answer);
      while (this.seen.size > REMEMBERED) this.seen.delete(this.seen.keys().next().value as string);
      this.post({ t: 'answer', tab, id, owner: this.owner, answer });
    });
  }
}
