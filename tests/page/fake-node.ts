// A fake transport for NodeClient: records every request and answers from a queue or a handler.
import { NodeClient } from '../../page/node/client';

export interface SentRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: BodyInit | null | undefined;
  signal: AbortSignal | null | undefined;
}

export type Answer = { status?: number; body?: string | object | null } | Error;

export function fakeNode(answer: (request: SentRequest) => Answer | Promise<Answer> = () => ({ body: {} })) {
  const sent: SentRequest[] = [];
  const fetch = async (url: string, init: RequestInit): Promise<Response> => {
    const request: SentRequest = {
      method: init.method ?? 'GET',
      url,
      headers: { ...(init.headers as Record<string, string>) },
      body: init.body,
      signal: init.signal,
    };
    sent.push(request);
    const reply = await answer(request);
    if (reply instanceof Error) throw reply;
    const text = typeof reply.body === 'string' ? reply.body : reply.body == null ? '' : JSON.stringify(reply.body);
    return new Response(text === '' ? null : text, { status: reply.status ?? 200 });
  };
  const client = new NodeClient({ fetch });
  client.baseUrl = 'http://127.0.0.1:8100';
  return { client, sent };
}
