// The page's one NodeClient and one AppState, made on first use (the page script asks at start).
import { NodeClient } from '../node/client';
import { AppState } from './app-state';

export interface App {
  client: NodeClient;
  state: AppState;
}

let current: App | null = null;

export function app(): App {
  if (!current) {
    const client = new NodeClient();
    current = { client, state: new AppState(client) };
  }
  return current;
}
