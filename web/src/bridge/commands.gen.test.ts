// @vitest-environment node
// The checked-in command contract matches the core's command table: the
// generator (tools/commands_gen, built by CMake or compiled here) must print
// exactly this file; and every command has its one typed wrapper.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { COMMANDS } from './commands.gen';

const root = resolve(__dirname, '../../..');

function generator(): string {
  const given = process.env.QUORVEL_COMMANDS_GEN_TOOL;
  if (given) return given;
  const built = join(root, 'build/ci/tools/commands_gen/quorvel_commands_gen');
  if (existsSync(built)) return built;
  const out = join(mkdtempSync(join(tmpdir(), 'commands-gen-')), 'commands_gen');
  execFileSync('c++', [
    '-std=c++20',
    `-I${join(root, 'src')}`,
    join(root, 'tools/commands_gen/main.cpp'),
    join(root, 'src/lib/command_table.cpp'),
    '-o',
    out,
  ]);
  return out;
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
    expect(Object.keys(COMMANDS)).toHaveLength(57);
  });
});
