// @vitest-environment node
// The checked-in command contract matches the core's command registry: the
// generator (tools/commands_gen, built by CMake) must print exactly this
// file; and every command has its one typed wrapper. How many commands there
// are is checked once, by the core's dispatcher test.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { COMMANDS } from './commands.gen';

const root = resolve(__dirname, '../../..');

function generator(): string {
  const given = process.env.QUORVEL_COMMANDS_GEN_TOOL;
  if (given) return given;
  const built = join(root, 'build/ci/tools/commands_gen/quorvel_commands_gen');
  if (existsSync(built)) return built;
  // The generator links the core's command registry, so it comes from the build.
  throw new Error(
    'tools/commands_gen is not built: run `cmake --build --preset ci --target quorvel_commands_gen` ' +
      'or set QUORVEL_COMMANDS_GEN_TOOL',
  );
}

describe('command contract', () => {
  it('is what the generator makes of the core command table', () => {
    const fresh = execFileSync(generator(), { encoding: 'utf8' });
    const checkedIn = readFileSync(join(__dirname, 'commands.gen.ts'), 'utf8');
    expect(
      checkedIn === fresh,
      'web/src/bridge/commands.gen.ts is stale: run quorvel_commands_gen --output on it',
    ).toBe(true);
  }, 60_000);

  it('has one typed wrapper per command', () => {
    const wrappers = readFileSync(join(__dirname, 'commands.ts'), 'utf8');
    const wrapped = [...wrappers.matchAll(/call\(\s*'([a-z_]+)'/g)].map((m) => m[1]);
    expect(wrapped.sort()).toEqual(Object.keys(COMMANDS).sort());
  });
});
