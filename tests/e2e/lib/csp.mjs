// Records every content-security-policy violation of the main page: a
// `securitypolicyviolation` listener added to every new document (and to the
// one already loaded) reports each violation on the console, where puppeteer
// collects it across reloads. A test fails on a violation it did not expect.
const TAG = '__quorvel_csp_violation__';

function reportViolations(tag) {
  document.addEventListener('securitypolicyviolation', (e) => {
    console.debug(
      tag +
        JSON.stringify({
          directive: e.effectiveDirective || e.violatedDirective,
          blocked: e.blockedURI,
          source: e.sourceFile,
          line: e.lineNumber,
          sample: e.sample,
          document: location.pathname,
        }),
    );
  });
}

export async function recordViolations(page) {
  const violations = [];
  page.on('console', (message) => {
    const text = message.text();
    if (text.startsWith(TAG)) violations.push(JSON.parse(text.slice(TAG.length)));
  });
  await page.evaluateOnNewDocument(reportViolations, TAG);
  await page.evaluate(reportViolations, TAG);
  return violations;
}

/**
 * Fails when `violations` holds one that no `allowed` predicate accepts.
 * Console messages arrive asynchronously: a short settle on the page's own
 * event loop (two animation frames) lets the last reports land first.
 */
export async function assertNoUnexpectedViolations(page, violations, allowed = []) {
  try {
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  } catch {
    /* the page is gone: judge what arrived */
  }
  const unexpected = violations.filter((v) => !allowed.some((allow) => allow(v)));
  if (unexpected.length > 0) {
    throw new Error(`content-security-policy violations: ${JSON.stringify(unexpected, null, 2)}`);
  }
}
