import { defineConfig } from 'vite';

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
  },
});
