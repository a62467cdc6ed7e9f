// Lint rules for the interface, its tools and tests: typescript-eslint's strict rules with type
// information. A rule is turned off or eased only with the reason beside it.
import js from '@eslint/js';
import tseslint from 'typescript-eslint';

const browserGlobals = {
  window: 'readonly',
  console: 'readonly',
  fetch: 'readonly',
  URL: 'readonly',
  Element: 'readonly',
};

export default tseslint.config(
  { ignores: ['build/', 'node_modules/', 'tools/embed/tests/fixture-dist/'] },
  js.configs.recommended,
  tseslint.configs.strictTypeChecked,
  {
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      // Indexed access under noUncheckedIndexedAccess is written `list[i]!` where the index is
      // known to be in range; the assertion style rule turns `list[i] as T` into that one form.
      '@typescript-eslint/no-non-null-assertion': 'off',
      '@typescript-eslint/non-nullable-type-assertion-style': 'error',
      // Numbers in messages and test names read as they should.
      '@typescript-eslint/restrict-template-expressions': ['error', { allowNumber: true }],
      // `onClick={() => shell.play()}` and `return this.play()` in a void function are idioms here.
      '@typescript-eslint/no-confusing-void-expression': [
        'error',
        { ignoreArrowShorthand: true, ignoreVoidReturningFunctions: true },
      ],
      // Interfaces here are records of closures, not classes, so a member taken off keeps working.
      '@typescript-eslint/unbound-method': 'off',
      // Fakes and page callbacks implement async interfaces without awaiting anything.
      '@typescript-eslint/require-await': 'off',
      // What arrives from the page, the host or a file is typed as its contract says and still
      // checked where it crosses in; those checks are the point, not dead conditions.
      '@typescript-eslint/no-unnecessary-condition': 'off',
      // A leading underscore names a parameter or element that is there for its position.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', destructuredArrayIgnorePattern: '^_' },
      ],
    },
  },
  {
    // Tests, their fakes and the benchmarks read answers parsed from JSON, build bad input by
    // deleting fields, and throw or reject with the exact values the code under test must handle.
    files: ['**/*.test.ts', '**/*.test.tsx', '**/testing/**', '**/testing.ts', 'host/tests/**', '**/bench/**'],
    rules: {
      '@typescript-eslint/no-unsafe-argument': 'off',
      '@typescript-eslint/no-unsafe-assignment': 'off',
      '@typescript-eslint/no-unsafe-member-access': 'off',
      '@typescript-eslint/no-unsafe-return': 'off',
      '@typescript-eslint/no-dynamic-delete': 'off',
      '@typescript-eslint/only-throw-error': 'off',
      '@typescript-eslint/prefer-promise-reject-errors': 'off',
      '@typescript-eslint/no-base-to-string': 'off',
      '@typescript-eslint/no-misused-spread': 'off',
    },
  },
  {
    // Plain scripts outside the TypeScript project: the host's page scripts and the test summary.
    files: ['**/*.js', '**/*.mjs'],
    extends: [tseslint.configs.disableTypeChecked],
  },
  {
    // The host fills the placeholders in before it hands the script to the page.
    files: ['host/**/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...browserGlobals,
        __VELMORA_PAYLOAD_ENCODER__: 'readonly',
        __VELMORA_OS_NAME__: 'readonly',
        __VELMORA_CHANNEL_COMMAND__: 'readonly',
        __VELMORA_INVOKE_KEY__: 'readonly',
      },
    },
  },
  { files: ['scripts/**/*.mjs'], languageOptions: { globals: { process: 'readonly', console: 'readonly' } } },
);
