/** The network's public node, used unless the user chooses another one. */
export const DEFAULT_NODE_URL = 'https://node.qav.network';

/** Public share links always point at the public node, whatever node this client talks to. */
export const SHARE_ORIGIN = DEFAULT_NODE_URL;

/** How long one node request may take before it counts as unreachable. */
export const REQUEST_TIMEOUT_MS = 30_000;

/** A node running on this computer (the bundled test node's default address). */
export const LOCAL_TEST_NODE = 'http://127.0.0.1:8100';
