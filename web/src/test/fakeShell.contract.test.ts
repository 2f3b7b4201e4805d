// The fake shell keeps the bridge contract.
import { afterEach } from 'vitest';
import { FakeShell, installFakeShell } from './fakeShell';
import { runShellContract } from './shellContract';

let uninstall: (() => void) | undefined;
afterEach(() => uninstall?.());

runShellContract('fake shell', () => {
  const installed = installFakeShell(new FakeShell());
  uninstall = installed.uninstall;
  const shell = installed.shell;
  return {
    internals: shell,
    handle: (cmd, handler) => shell.handle(cmd, handler),
    emit: (event, payload) => shell.emit(event, payload),
    send: (ref, message) => shell.send(ref, message),
    received: (cmd) => [...shell.calls].reverse().find((c) => c.cmd === cmd)?.args,
  };
});
