// Which core commands the page sends, seen from outside: the shell's bridge
// object is frozen, so a conditional breakpoint on its invoke function (one
// that never pauses) writes each command's name to the console, where
// puppeteer collects it. Holds for the current document only.
const TAG = '__quorvel_command__';

/** Starts recording the current document's commands; answers the growing list of their names. */
export async function recordCommands(page) {
  const names = [];
  page.on('console', (message) => {
    const text = message.text();
    if (text.startsWith(TAG)) names.push(text.slice(TAG.length));
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Debugger.enable');
  const { result } = await cdp.send('Runtime.evaluate', { expression: 'window.__SHELL_INTERNALS__.invoke' });
  await cdp.send('Debugger.setBreakpointOnFunctionCall', {
    objectId: result.objectId,
    condition: `console.debug(${JSON.stringify(TAG)} + String(cmd)), false`,
  });
  return names;
}
