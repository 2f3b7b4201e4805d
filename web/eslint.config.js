// Lint rules, including the page's boundaries: only bridge/ touches the shell's
// global, only backend/ imports the backend client, features reach each other
// only through their index.ts, components/ and lib/ import no feature, lib/
// imports no React.
import { readdirSync } from 'node:fs';
import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import importPlugin from 'eslint-plugin-import';
import globals from 'globals';

const features = (() => {
  try {
    return readdirSync('src/features', { withFileTypes: true })
      .filter((d) => d.isDirectory())
      .map((d) => d.name);
  } catch {
    return [];
  }
})();

const featureZones = features.flatMap((own) =>
  features
    .filter((other) => other !== own)
    .map((other) => ({
      target: `./src/features/${own}`,
      from: `./src/features/${other}`,
      except: ['./index.ts'],
      message: `features/${own} may use features/${other} only through its index.ts`,
    })),
);

const layerZones = [
  { target: './src/components', from: './src/features', message: 'components/ imports no feature' },
  { target: './src/lib', from: './src/features', message: 'lib/ imports no feature' },
];

const shellGlobal = {
  selector: "Identifier[name='__SHELL_INTERNALS__'], Literal[value='__SHELL_INTERNALS__']",
  message: 'Only src/bridge/ touches the shell bridge global.',
};
const backendClient = {
  group: ['@supabase/*', '@supabase/**'],
  message: 'Only src/backend/ imports the backend client.',
};

export default tseslint.config(
  { ignores: ['dist/', 'dist-maps/', 'node_modules/'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { 'react-hooks': reactHooks, import: importPlugin },
    settings: { 'import/resolver': { node: { extensions: ['.ts', '.tsx', '.js'] } } },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      'no-restricted-syntax': ['error', shellGlobal],
      'no-restricted-imports': ['error', { patterns: [backendClient] }],
      'import/no-restricted-paths': [
        'error',
        {
          zones: [...layerZones, ...featureZones],
        },
      ],
    },
  },
  {
    files: ['src/lib/**/*.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        { paths: ['react', 'react-dom'], patterns: [backendClient, { group: ['react/*', 'react-dom/*'] }] },
      ],
    },
  },
  // Tests may reach into another feature's modules to fake them.
  {
    files: ['src/**/*.test.{ts,tsx}'],
    rules: { 'import/no-restricted-paths': ['error', { zones: layerZones }] },
  },
  { files: ['src/bridge/**', 'src/test/**'], rules: { 'no-restricted-syntax': 'off' } },
  { files: ['src/backend/**'], rules: { 'no-restricted-imports': 'off' } },
  { files: ['*.{js,ts}'], languageOptions: { globals: { ...globals.node } } },
);
