import { defineConfig } from 'vitest/config';

// The shell embeds the build output; CMake passes the folder in QUORVEL_WEB_OUT.
export default defineConfig({
  esbuild: { jsx: 'automatic' },
  build: {
    target: 'chrome102',
    outDir: process.env.QUORVEL_WEB_OUT ?? 'dist',
    emptyOutDir: true,
    sourcemap: true,
  },
  test: {
    environment: 'node',
    include: ['src/**/*.test.ts'],
  },
});
