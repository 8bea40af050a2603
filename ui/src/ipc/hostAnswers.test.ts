// Whether the page has a host: only a static server's answers (and no answer at all)
// send it to the in-page core; a host that refuses or fails is still a host.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { hostAnswers } from './transport';

afterEach(() => {
  vi.unstubAllGlobals();
});

function answering(status: number, contentType: string) {
  return vi.fn(async () => new Response(status === 204 ? null : '{}', { status, headers: { 'Content-Type': contentType } }));
}

describe('hostAnswers', () => {
  it.each([
    ['a JSON answer (the desktop window, zelmora serve)', 200, 'application/json; charset=utf-8', true],
    ['401: a host that refuses the token', 401, 'application/json', true],
    ['500: a host that fails', 500, 'text/plain', true],
    ['404 of a static server', 404, 'text/html', false],
    ['405 of a static server', 405, 'text/html', false],
    ['501 of python -m http.server', 501, 'text/html', false],
    ["200 with the page's own index.html", 200, 'text/html', false],
  ])('%s', async (_label, status, type, expected) => {
    const fetchMock = answering(status as number, type as string);
    vi.stubGlobal('fetch', fetchMock);
    expect(await hostAnswers()).toBe(expected);
    expect(fetchMock).toHaveBeenCalledWith('/ipc/backend.state', expect.objectContaining({ method: 'POST' }));
  });

  it('no answer at all (nothing listens)', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))));
    expect(await hostAnswers()).toBe(false);
  });
});
