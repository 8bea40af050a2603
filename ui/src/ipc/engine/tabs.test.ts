// The messages between tabs: a bus that, like a BroadcastChannel, delivers each message
// to every other member later (never to the sender), with an owner whose queue answers
// one call at a time.
import { describe, expect, it } from 'vitest';
import type { Answer } from '../wire';
import { Forwarder, OWNER_CLOSED, OwnerDesk, type ForwardedCall, type TabMessage } from './tabs';

class Bus {
  members: { id: string; handle: (m: TabMessage) => void; alive: boolean }[] = [];
  log: TabMessage[] = [];
  join(id: string, handle: (m: TabMessage) => void) {
    const member = { id, handle, alive: true };
    this.members.push(member);
    return {
      post: (m: TabMessage) => {
        if (!member.alive) return;
        this.log.push(m);
        const copy = structuredClone(m);
        for (const other of this.members) if (other !== member) queueMicrotask(() => other.alive && other.handle(copy));
      },
      leave: () => {
        member.alive = false;
      },
    };
  }
}

const settle = () => new Promise((r) => setTimeout(r, 0));
const call = (name: string): ForwardedCall => ({ name, args: [], ctx: {} });

// An owner whose queue records what ran, in order; `hold` keeps a call from finishing.
function owner(bus: Bus, id: string, opts: { hold?: string } = {}) {
  const ran: string[] = [];
  let queue: Promise<unknown> = Promise.resolve();
  const held: { desk?: OwnerDesk } = {};
  const link = bus.join(id, (m) => held.desk?.handle(m));
  const desk = new OwnerDesk(id, link.post, (c, started) => {
    const run = queue.then(async (): Promise<Answer> => {
      started();
      ran.push(c.name);
      if (c.name === opts.hold) await new Promise(() => undefined);
      return { data: `${id}:${c.name}` };
    });
    queue = run;
    return run;
  });
  held.desk = desk;
  return { desk, ran, link };
}

function follower(bus: Bus, id: string) {
  const held: { fw?: Forwarder } = {};
  const link = bus.join(id, (m) => held.fw?.handle(m));
  const fw = new Forwarder(id, link.post);
  held.fw = fw;
  return { fw, link };
}

describe('one writer per site', () => {
  it('answers each tab its own calls, one at a time in arrival order', async () => {
    const bus = new Bus();
    const o = owner(bus, 'A');
    const b = follower(bus, 'B');
    const c = follower(bus, 'C');
    o.desk.announce();
    await settle();
    const answers = await Promise.all([b.fw.send(call('uno')), c.fw.send(call('dos')), b.fw.send(call('tres'))]);
    expect(answers.map((a) => a.data)).toEqual(['A:uno', 'A:dos', 'A:tres']);
    expect(o.ran).toEqual(['uno', 'dos', 'tres']);
  });

  it('keeps calls made before any owner and sends them once one announces itself', async () => {
    const bus = new Bus();
    const b = follower(bus, 'B');
    const early = b.fw.send(call('venta'));
    await settle();
    expect(b.fw.waiting).toBe(1);
    const o = owner(bus, 'A');
    o.desk.announce();
    expect((await early).data).toBe('A:venta');
    expect(o.ran).toEqual(['venta']);
  });

  it('runs a call resent across its answer only once, and answers it again', async () => {
    const bus = new Bus();
    const o = owner(bus, 'A');
    const b = follower(bus, 'B');
    o.desk.announce();
    await settle();
    expect((await b.fw.send(call('venta'))).data).toBe('A:venta');
    // The same call again, as a resend would carry it (same tab, same id).
    const link = bus.join('spy', () => undefined);
    link.post({ t: 'call', tab: 'B', id: 1, call: call('venta') });
    await settle();
    expect(o.ran).toEqual(['venta']);
    expect(bus.log.filter((m) => m.t === 'answer' && m.id === 1)).toHaveLength(2);
  });

  it('sends to the next owner what the closed one never began; fails what it began', async () => {
    const bus = new Bus();
    const a = owner(bus, 'A', { hold: 'venta' });
    const b = follower(bus, 'B');
    a.desk.announce();
    await settle();
    const begun = b.fw.send(call('venta'));
    const waiting = b.fw.send(call('ingreso'));
    await settle();
    expect(a.ran).toEqual(['venta']);
    a.link.leave();
    const c = owner(bus, 'C');
    c.desk.announce();
    expect(await begun).toEqual({ error: { kind: 'ServiceError', message: OWNER_CLOSED } });
    expect((await waiting).data).toBe('C:ingreso');
    expect(c.ran).toEqual(['ingreso']);
  });

  it('hands a tab that becomes the owner its own waiting calls, in order', async () => {
    const bus = new Bus();
    const b = follower(bus, 'B');
    const first = b.fw.send(call('uno'));
    const second = b.fw.send(call('dos'));
    const mine = b.fw.takeOver();
    expect(mine.map((m) => m.call.name)).toEqual(['uno', 'dos']);
    mine.forEach((m, i) => m.resolve({ data: i }));
    expect([(await first).data, (await second).data]).toEqual([0, 1]);
    expect(b.fw.owner).toBe('B');
  });

  it('ignores answers meant for another tab', async () => {
    const bus = new Bus();
    const b = follower(bus, 'B');
    const pending = b.fw.send(call('uno'));
    b.fw.handle({ t: 'answer', tab: 'C', id: 1, owner: 'A', answer: { data: 'ajeno' } });
    b.fw.handle({ t: 'answer', tab: 'B', id: 1, owner: 'A', answer: { data: 'propio' } });
    expect((await pending).data).toBe('propio');
  });
});
