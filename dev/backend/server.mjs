// @ts-check
// The backend stand-in's entry: reads the arguments, starts the server (see
// lib/app.mjs and README.md) and prints "listening http://127.0.0.1:PORT".
//
//   node server.mjs [--port N] [--data-dir DIR] [--seed demo]   (port 0 = any free port)
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from './lib/app.mjs';
import { seedDemo } from './lib/demo.mjs';

export { startServer } from './lib/app.mjs';
export { PUBLISHABLE_KEY } from './lib/credentials.mjs';

/** @param {string[]} argv */
function parseArgs(argv) {
  /** @type {{ port: number, dataDir?: string, seed?: string }} */
  const out = { port: 54321 };
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === '--port') out.port = Number(argv[++i]);
    else if (argv[i] === '--data-dir') out.dataDir = argv[++i];
    else if (argv[i] === '--seed') out.seed = argv[++i];
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  if (!Number.isInteger(out.port) || out.port < 0 || out.port > 65535) throw new Error('--port needs 0-65535');
  if (out.seed !== undefined && out.seed !== 'demo') throw new Error('--seed takes only "demo"');
  return out;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = parseArgs(process.argv.slice(2));
  const running = await startServer({ port: args.port, dataDir: args.dataDir, seed: args.seed === 'demo' ? seedDemo : undefined });
  process.stdout.write(`listening ${running.url}\n`);
  const stop = async () => {
    await running.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}
