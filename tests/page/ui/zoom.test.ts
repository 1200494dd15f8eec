// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { ZOOM_KEY, nextZoom, restoreZoom, savedZoom, stepZoom } from '../../../page/ui/zoom';

afterEach(() => {
  localStorage.clear();
  document.documentElement.style.zoom = '';
});

describe('zoom', () => {
  it.each([
    [1, 1, 1.1], [1, -1, 0.9], [1.75, 0, 1], [2, 1, 2], [0.5, -1, 0.5], [1.3, 1, 1.1], [0.67, 1, 0.75],
  ] as const)('from %s a step of %s gives %s', (from, step, to) => {
    expect(nextZoom(from, step)).toBe(to);
  });

  it.each(['', 'big', '1.3', '-1', '1e9'])('reads a stored %j as 100%%', (stored) => {
    localStorage.setItem(ZOOM_KEY, stored);
    expect(savedZoom()).toBe(1);
  });

  it('is remembered and put back on the next start', () => {
    expect([stepZoom(1), stepZoom(1)]).toEqual([1.1, 1.25]);
    expect(localStorage.getItem(ZOOM_KEY)).toBe('1.25');
    document.documentElement.style.zoom = '';
    restoreZoom();
    expect(document.documentElement.style.zoom).toBe('1.25');
    expect(stepZoom(0)).toBe(1);
    expect(document.documentElement.style.zoom).toBe('');
  });
});
