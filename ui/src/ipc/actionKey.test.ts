// The key of a call made inside an action: equal for an equal request, different for
// another one, absent outside actions.
import { describe, expect, it } from 'vitest';
import { newActionId, runAsAction, withActionKey } from './actionKey';

describe('withActionKey', () => {
  it('names the request inside an action and nothing outside one', async () => {
    expect(withActionKey({ actorId: 's1' }, 'createCobro', ['g1', 50])).toEqual({ actorId: 's1' });
    const id = newActionId();
    const keys = await runAsAction(id, async () => [
      withActionKey({}, 'createCobro', ['g1', 50]).idempotencyKey,
      withActionKey({}, 'createCobro', ['g1', 50]).idempotencyKey,
      withActionKey({}, 'createCobro', ['g1', 5]).idempotencyKey,
      withActionKey({}, 'anularCobro', ['g1', 50]).idempotencyKey,
    ]);
    expect(keys[0]).toMatch(new RegExp(`^${id}:[0-9a-f]{14}$`));
    expect(keys[1]).toBe(keys[0]);
    expect(new Set(keys).size).toBe(3);
    expect(withActionKey({}, 'createCobro', ['g1', 50]).idempotencyKey).toBeUndefined();
  });

  it('a nested action gives way to the outer one when it ends, also after a failure', async () => {
    await runAsAction('outer', async () => {
      await expect(runAsAction('inner', async () => { throw new Error('x'); })).rejects.toThrow('x');
      expect(withActionKey({}, 'op', []).idempotencyKey?.startsWith('outer:')).toBe(true);
    });
  });
});
