import { describe, expect, it } from 'vitest';
import { NodeError, describeError } from '../../../page/node/errors';
import { fileExtension, firstLine, mediaKind } from '../../../page/node/seed';

describe('describeError', () => {
  it.each([
    ['a detail text', 400, { detail: 'Username taken' }, 'Username taken'],
    [
      'a 422 list, named by the end of loc',
      422,
      { detail: [{ loc: ['body', 'title'], msg: 'too long' }, { loc: ['body', 'tags'], msg: 'too many' }] },
      'title: too long; tags: too many',
    ],
    ['a list entry without loc', 422, { detail: [{ msg: 'missing' }, { loc: [], msg: 'bad' }] }, 'field: missing; field: bad'],
    ['an empty detail falls back to the status', 404, { detail: '' }, 'Not found.'],
    ['an empty list falls back to the status', 400, { detail: [] }, 'The node rejected the request.'],
    ['no body', 0, null, "Can't reach the node. Check your connection and the node address."],
    ['401', 401, null, 'Your session has expired. Please log in again.'],
    ['403', 403, {}, 'Not allowed with this account or token.'],
    ['409', 409, null, 'That already exists.'],
    ['429', 429, null, 'Too many requests. Try again in a moment.'],
    ['5xx', 503, null, 'The node had a problem (HTTP 503). Try again later.'],
    ['anything else', 418, 'not an object', 'Request failed (HTTP 418).'],
  ])('%s', (_name, status, body, expected) => {
    expect(describeError(status, body)).toBe(expected);
  });

  it('NodeError carries status and detail', () => {
    const error = new NodeError(0, 'message', 'ECONNREFUSED');
    expect(error).toBeInstanceOf(Error);
    expect([error.status, error.message, error.detail, new NodeError(1, 'm').detail]).toEqual([0, 'message', 'ECONNREFUSED', '']);
  });
});

describe('seed helpers', () => {
  it.each([
    ['https://n.example/media/a.GLB?sig=1#x', 'glb'],
    ['/media/clip.tar.gz', 'gz'],
    ['noextension', ''],
    ['https://node.example/media/abc', ''],
    ['', ''],
  ])('fileExtension(%j) is %j', (url, expected) => {
    expect(fileExtension(url)).toBe(expected);
  });

  it.each([
    [{ content_type: '3d' }, '3d'],
    [{ content_type: 'model/gltf-binary' }, '3d'],
    [{ content_type: 'Video/MP4' }, 'video'],
    [{ content_type: 'image' }, 'image'],
    [{ content_type: 'text/markdown' }, 'text'],
    [{ full: '/m/x.GLB?token=1' }, '3d'],
    [{ content_type: 'application/octet-stream', full: '/m/song.flac' }, 'audio'],
    [{ content_type: 'application/zip', full: '/m/pack.zip', download: { name: 'pack.zip' } }, 'other'],
    [{ exclusive: true }, 'text'],
    [{ exclusive: true, teaser: '/t.mp4' }, 'other'],
    [{}, 'other'],
  ])('mediaKind(%j) is %s', (seed, expected) => {
    expect(mediaKind(seed)).toBe(expected);
  });

  it('firstLine trims, takes the first line and cuts to 80 characters', () => {
    expect(firstLine('  \n  Hello there  \r\nsecond')).toBe('Hello there');
    expect(firstLine('x'.repeat(80))).toBe('x'.repeat(80));
    expect(firstLine('y'.repeat(100))).toBe(`${'y'.repeat(79)}…`);
    expect(Array.from(firstLine('😀'.repeat(100)))).toHaveLength(80);
  });
});
