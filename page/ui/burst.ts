import { el } from './dom';

export const BURST_MS = 3200;
const COINS = 22;

/** Celebrates coins gained: a popping amount and gold coins rising across the window. */
export function coinBurst(amount: number, caption: string): void {
  const text = `+${amount.toLocaleString(undefined, { maximumFractionDigits: 2 })} QAV`;
  const coins = Array.from({ length: COINS }, () => {
    const start = 50 + (Math.random() - 0.5) * 30;
    const drift = (Math.random() - 0.5) * 70;
    const delay = Math.random() * 0.4;
    return el('div.coin', { style: `left: ${start}%; --dx: ${drift}vw; animation-delay: ${delay}s` });
  });
  const burst = el('div.burst', { 'aria-hidden': 'true' }, el('div.amount', text, el('small', caption)), coins);
  document.body.appendChild(burst);
  setTimeout(() => burst.remove(), BURST_MS);
}
