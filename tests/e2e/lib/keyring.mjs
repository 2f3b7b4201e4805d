// A private session bus with gnome-keyring's Secret Service for the
// application (its login keyring created and unlocked with a test password,
// kept under the given data folder so it survives an application restart),
// and a way to lock it; and the application run against it for a suite
// (`useAppWithKeyring`). Nothing on the system's own buses is touched.
import { execFile } from 'node:child_process';
import { chmodSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { launch, useApp } from './app.mjs';

const run = promisify(execFile);

export async function startKeyring({ base, home, data }) {
  const root = join(base, 'bus');
  const runtime = join(root, 'run');
  const services = join(root, 'services');
  mkdirSync(runtime, { recursive: true });
  chmodSync(runtime, 0o700);
  mkdirSync(services, { recursive: true });
  const script = join(root, 'start-keyring.sh');
  writeFileSync(
    script,
    '#!/bin/sh\nexport DBUS_SESSION_BUS_ADDRESS="$DBUS_STARTER_ADDRESS"\n' +
      `printf '%s' e2e-pass | exec gnome-keyring-daemon --foreground --unlock --components=secrets >${join(root, 'gkd.log')} 2>&1\n`,
  );
  chmodSync(script, 0o700);
  writeFileSync(
    join(services, 'org.freedesktop.secrets.service'),
    `[D-BUS Service]\nName=org.freedesktop.secrets\nExec=${script}\n`,
  );
  writeFileSync(
    join(root, 'bus.conf'),
    '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n' +
      ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n' +
      `<busconfig><type>session</type><listen>unix:dir=${runtime}</listen><servicedir>${services}</servicedir>` +
      '<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n',
  );
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: data, XDG_RUNTIME_DIR: runtime };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const { stdout } = await run(
    'dbus-daemon',
    [`--config-file=${join(root, 'bus.conf')}`, '--fork', '--nopidfile', '--print-address=1', '--print-pid=1'],
    { env },
  );
  const [address, pid] = stdout.trim().split('\n');
  const busPid = Number(pid);
  const call = async (...args) =>
    (await run('dbus-send', ['--session', '--print-reply', ...args], { env: { ...env, DBUS_SESSION_BUS_ADDRESS: address } }))
      .stdout;
  await call(
    '--dest=org.freedesktop.DBus',
    '/org/freedesktop/DBus',
    'org.freedesktop.DBus.StartServiceByName',
    'string:org.freedesktop.secrets',
    'uint32:0',
  );
  const owner = await call(
    '--dest=org.freedesktop.DBus',
    '/org/freedesktop/DBus',
    'org.freedesktop.DBus.GetConnectionUnixProcessID',
    'string:org.freedesktop.secrets',
  );
  const keyringPid = Number(/uint32 (\d+)/.exec(owner)?.[1] ?? 0);
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    async lock() {
      const alias = await call(
        '--dest=org.freedesktop.secrets',
        '/org/freedesktop/secrets',
        'org.freedesktop.Secret.Service.ReadAlias',
        'string:default',
      );
      const path = /object path "([^"]+)"/.exec(alias)?.[1];
      if (!path) throw new Error(`no default keyring: ${alias}`);
      await call('--dest=org.freedesktop.secrets', '/org/freedesktop/secrets', 'org.freedesktop.Secret.Service.Lock', `array:objpath:${path}`);
    },
    close() {
      for (const p of [keyringPid, busPid]) {
        try {
          if (p > 0) process.kill(p, 'SIGTERM');
        } catch {
          /* already gone */
        }
      }
    },
  };
}

/**
 * The suite's application with the backend stand-in and its own keyring
 * (locked before the first start when `locked`); `session.restart()` stops
 * the application and starts it again on the same home and keyring.
 */
export function useAppWithKeyring({ locked = false } = {}) {
  let keyring;
  let launchOptions;
  const session = useApp({
    backend: true,
    async prepare({ dirs }) {
      keyring = await startKeyring(dirs);
      if (locked) await keyring.lock();
      launchOptions = { env: keyring.env };
      return launchOptions;
    },
    teardown: () => keyring?.close(),
  });
  session.restart = async () => {
    await session.app.stop();
    session.app = await launch(session.dirs, launchOptions);
    return session.app;
  };
  return session;
}
