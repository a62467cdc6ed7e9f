import { defineConfig } from 'vite';

// Test builds reach their probes by dynamic imports from the entry (ui/app/main.ts), so the
// start script stays one chunk as in the shipped build; the probes keep fixed names for the
// end-to-end tests to load into the real page, where they share the page's module instances.
const testBuild = process.env.VELMORA_PROBE === '1';
const probes = new Set(['webkit-probe', 'app-probe', 'views-probe']);

// The page lives in assets/ beside the style sheet; the demo archives are
// assembled into build/public/ by tools/demos and copied verbatim under /demo/.
export default defineConfig({
  // Test builds may steer a few choices from a test's page script (see ui/app/recording/video-support.ts)
  // and talk to a stand-in account service (ui/platform/site.ts); the tests reach the live shell.
  define: { 'import.meta.env.VELMORA_TEST_BUILD': JSON.stringify(testBuild) },
  root: 'assets',
  base: './',
  publicDir: '../build/public',
  build: {
    outDir: '../build/ui',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // One style sheet at start: a view loaded later is styled the moment it appears.
    cssCodeSplit: false,
    // The asset scheme's answers are not cached, so a preload hint would fetch a chunk twice.
    modulePreload: false,
    rolldownOptions: {
      input: { index: 'assets/index.html' },
      output: {
        chunkFileNames: (chunk) => (probes.has(chunk.name) ? 'assets/[name].js' : 'assets/[name]-[hash].js'),
      },
    },
  },
});
