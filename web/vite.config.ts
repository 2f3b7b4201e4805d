// Builds the page for the desktop shell's asset bundle (CMake passes the
// output folder in QUORVEL_WEB_OUT) and runs the Vitest suites. Source maps are
// written but moved beside the output folder, so they never ship in the bundle.
import { existsSync, mkdirSync, readdirSync, renameSync, rmSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { defineConfig, type Plugin } from 'vitest/config';
import { buildSettings } from './build-settings';

const outDir = resolve(process.env.QUORVEL_WEB_OUT ?? 'dist');
const mapsDir = `${outDir}-maps`;

/** Moves every .map file of the build output into `${outDir}-maps`. */
function moveSourceMaps(): Plugin {
  return {
    name: 'quorvel-move-source-maps',
    apply: 'build',
    closeBundle() {
      rmSync(mapsDir, { recursive: true, force: true });
      const walk = (dir: string) => {
        for (const entry of readdirSync(dir, { withFileTypes: true })) {
          const path = join(dir, entry.name);
          if (entry.isDirectory()) walk(path);
          else if (entry.name.endsWith('.map')) {
            const target = join(mapsDir, relative(outDir, path));
            mkdirSync(dirname(target), { recursive: true });
            renameSync(path, target);
          }
        }
      };
      if (existsSync(outDir)) walk(outDir);
    },
  };
}

/**
 * The build's command contract: when CMake generated commands.gen.ts from the
 * core's table (QUORVEL_COMMANDS_GEN), the page is built against that file;
 * the checked-in copy serves the type check and the tests, and a test fails
 * when the two differ.
 */
function generatedCommands(): Plugin {
  const generated = process.env.QUORVEL_COMMANDS_GEN;
  const checkedIn = resolve('src/bridge/commands.gen.ts');
  return {
    name: 'quorvel-generated-commands',
    enforce: 'pre',
    async resolveId(source, importer, options) {
      if (!generated || !source.endsWith('commands.gen')) return null;
      const resolved = await this.resolve(source, importer, { ...options, skipSelf: true });
      return resolved?.id === checkedIn ? resolve(generated) : null;
    },
  };
}

/** The backend origin in the document's own policy comes from the build setting. */
function documentPolicy(): Plugin {
  return {
    name: 'quorvel-document-policy',
    transformIndexHtml: (html) =>
      html
        .replaceAll('%QUORVEL_BACKEND_ORIGIN%', buildSettings.backendOrigin)
        .replaceAll('%QUORVEL_BACKEND_REALTIME_ORIGIN%', buildSettings.backendRealtimeOrigin),
  };
}

export default defineConfig({
  esbuild: { jsx: 'automatic' },
  plugins: [generatedCommands(), documentPolicy(), moveSourceMaps()],
  define: { __QUORVEL_BUILD__: JSON.stringify(buildSettings) },
  build: {
    target: 'chrome102',
    outDir,
    emptyOutDir: true,
    sourcemap: 'hidden',
    assetsInlineLimit: 0,
    rollupOptions: {
      // Libraries' "use client" markers mean nothing in a client-only bundle.
      onwarn(warning, warn) {
        if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
      },
    },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['src/test/setup.ts'],
    restoreMocks: true,
    testTimeout: 30_000,
    // Suites that start the backend stand-in stop it in a hook; on a loaded
    // machine its shutdown outlasts the default 10 s.
    hookTimeout: 60_000,
    // Calendar-date rules (*.tz.test.ts) run once in a zone west and once in
    // a zone east of UTC, so a local/UTC mix-up fails in one of them.
    projects: [
      { extends: true, test: { name: 'page', include: ['src/**/*.test.{ts,tsx}'], exclude: ['src/**/*.tz.test.ts'] } },
      {
        extends: true,
        test: { name: 'tz-west', include: ['src/**/*.tz.test.ts'], env: { TZ: 'America/Los_Angeles' } },
      },
      { extends: true, test: { name: 'tz-east', include: ['src/**/*.tz.test.ts'], env: { TZ: 'Pacific/Auckland' } } },
    ],
  },
});
