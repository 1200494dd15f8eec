// The page side of the bridge, exposed to the native contract tests as the real page uses it.
import { Channel, hasShellBridge, invoke } from '../../../../page/native/bridge';

declare global {
  interface Window {
    contract: { invoke: typeof invoke; Channel: typeof Channel; hasShellBridge: typeof hasShellBridge };
  }
}

window.contract = { invoke, Channel, hasShellBridge };
