import { defineConfig } from 'vite';

// Test builds add the audio probe as a second entry under a fixed name, so the
// end-to-end tests can load it into the real page.
const probe = process.env.VELMORA_PROBE === '1';

// The page lives in assets/ beside the style sheet; the demo archives are
// assembled into build/public/ by tools/demos and copied verbatim under /demo/.
export default defineConfig({
  root: 'assets',
  base: './',
  publicDir: '../build/public',
  build: {
    outDir: '../build/ui',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: probe
      ? {
          input: { index: 'assets/index.html', probe: 'ui/audio/testing/webkit-probe.ts' },
          output: {
            entryFileNames: (chunk) => (chunk.name === 'probe' ? 'assets/webkit-probe.js' : 'assets/[name]-[hash].js'),
          },
        }
      : {},
  },
});
