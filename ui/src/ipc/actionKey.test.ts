// The key of a call made as an action: equal for an equal request, different for
// another one or another action, absent outside actions.
import { describe, expect, it } from 'vitest';
import { newActionId, withActionKey } from './actionKey';

describe('withActionKey', () => {
  it('names the request made as an action and nothing outside one', () => {
    expect(withActionKey({ actorId: 's1' }, null, 'createCobro', ['g1', 50])).toEqual({ actorId: 's1' });
    expect(withActionKey({}, undefined, 'createCobro', ['g1', 50]).idempotencyKey).toBeUndefined();
    const id = newActionId();
    const keys = [
      withActionKey({}, id, 'createCobro', ['g1', 50]).idempotencyKey,
      withActionKey({}, id, 'createCobro', ['g1', 50]).idempotencyKey,
      withActionKey({}, id, 'createCobro', ['g1', 5]).idempotencyKey,
      withActionKey({}, id, 'anularCobro', ['g1', 50]).idempotencyKey,
    ];
    expect(keys[0]).toMatch(new RegExp(`^${id}:[0-9a-f]{14}$`));
    expect(keys[1]).toBe(keys[0]);
    expect(new Set(keys).size).toBe(3);
    expect(withActionKey({ actorId: 's1' }, newActionId(), 'createCobro', ['g1', 50])).toMatchObject({ actorId: 's1' });
    expect(withActionKey({}, newActionId(), 'createCobro', ['g1', 50]).idempotencyKey).not.toBe(keys[0]);
  });
});
