// axe-core's check of the page as it is, for Chromium (playwright) and for the real application
// (WebDriver) alike: the rules both run, and the serious or critical findings, one line each.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Session } from './webdriver';

export const AXE_PATH = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
export const AXE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'];

export interface Violation { id: string; impact: string; help: string; nodes: { target: string[] }[] }

export function seriousOnes(found: Violation[]): string[] {
  return found
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id} (${v.impact}): ${v.help} at ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
}

/**
 * Resolves once the toast is not fading in or out: halfway through its fade its text is half
 * transparent, which axe measures as too little contrast although nobody reads it then.
 */
export const TOAST_SETTLED = `new Promise((settled) => {
  const look = () => {
    const toast = document.getElementById('toast');
    const opacity = toast ? getComputedStyle(toast).opacity : '0';
    if (opacity === '0' || opacity === '1') settled();
    else setTimeout(look, 50);
  };
  look();
})`;

// Loads axe into the page once, runs it and ends with its findings (or with its failure as one).
const IN_APP = `
  const [source, tags, done] = arguments;
  if (!window.axe) (0, eval)(source);
  ${TOAST_SETTLED}
    .then(() => window.axe.run(document, { runOnly: { type: 'tag', values: tags } }))
    .then((result) => done(result.violations), (error) => done([{ id: 'axe-failed', impact: 'critical', help: String(error), nodes: [] }]));`;

let source: string | undefined;

/** The serious and critical findings in the real application's page as it is. */
export async function appViolations(session: Session): Promise<string[]> {
  source ??= readFileSync(AXE_PATH, 'utf8');
  return seriousOnes(await session.executeAsync<Violation[]>(IN_APP, [source, AXE_TAGS]));
}
