// What the wallet view's pieces know of the view: the wallet shown, whether it is still shown, and
// how to draw it again.

export interface WalletView {
  /** The id of the wallet shown; empty when the user has none here. */
  readonly selected: string;
  /** Aborted when the route is left or the login changes. */
  readonly signal: AbortSignal;
  /** Shows another wallet. */
  select(id: string): void;
  /** Draws the page again; the forms keep what is typed and what they are doing. */
  render(): void;
}
