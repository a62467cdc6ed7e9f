import { defineConfig } from 'vite';

// Test builds add the probes as further entries under fixed names, so the end-to-end
// tests can load them into the real page; they share the page's own module instances.
const testBuild = process.env.VELMORA_PROBE === '1';
const probes: Record<string, string> = testBuild
  ? {
      'webkit-probe': 'ui/audio/testing/webkit-probe.ts',
      'app-probe': 'ui/app/testing/app-probe.ts',
      'views-probe': 'ui/views/testing/views-probe.ts',
    }
  : {};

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
    rolldownOptions: {
      input: { index: 'assets/index.html', ...probes },
      output: {
        entryFileNames: (chunk) => (chunk.name in probes ? 'assets/[name].js' : 'assets/[name]-[hash].js'),
      },
    },
  },
});
