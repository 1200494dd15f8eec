// The page's side of the desktop shell's command bridge. Outside the shell (a plain browser) there
// is no bridge object and nothing here may be called.

interface ShellBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  channel(listener: (index: number, message: unknown, isEnd: boolean) => void): number;
  release(id: number): void;
}

declare global {
  interface Window {
    __QAV__?: ShellBridge;
  }
}

function shellBridge(): ShellBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__QAV__;
}

/** True when the page runs inside the desktop application. */
export function hasShellBridge(): boolean {
  return shellBridge() !== undefined;
}

/**
 * Calls a native command by name with its named arguments. Resolves with the command's JSON value
 * (an ArrayBuffer for raw-byte replies); rejects with the command's failure text, a string written
 * for the user.
 */
export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = shellBridge();
  if (!bridge) return Promise.reject(new Error('the desktop shell is not available'));
  return bridge.invoke(command, args) as Promise<T>;
}

/**
 * A progress channel: pass it as a command argument and receive the command's messages in order.
 * Messages that arrive early are held back until their predecessors came; the end marker releases
 * the channel once everything before it was delivered.
 */
export class Channel<T = unknown> {
  onmessage: (message: T) => void = () => {};
  readonly id: number;
  private nextIndex = 0;
  private endIndex: number | null = null;
  private readonly pending = new Map<number, T>();
  private readonly bridge: ShellBridge;

  constructor(onmessage?: (message: T) => void, bridge: ShellBridge | undefined = shellBridge()) {
    if (!bridge) throw new Error('the desktop shell is not available');
    if (onmessage) this.onmessage = onmessage;
    this.bridge = bridge;
    this.id = bridge.channel((index, message, isEnd) => this.receive(index, message as T, isEnd));
  }

  private receive(index: number, message: T, isEnd: boolean): void {
    if (isEnd) this.endIndex = index;
    else this.pending.set(index, message);
    while (this.pending.has(this.nextIndex)) {
      const next = this.pending.get(this.nextIndex) as T;
      this.pending.delete(this.nextIndex);
      this.nextIndex += 1;
      this.onmessage(next);
    }
    if (this.endIndex !== null && this.nextIndex >= this.endIndex) this.bridge.release(this.id);
  }

  /** Stops delivering: for a channel whose command never saw it, and so will never end it. */
  release(): void {
    this.bridge.release(this.id);
  }

  /** How the channel travels on the bridge. */
  toJSON(): string {
    return `qav-channel:${this.id}`;
  }
}
