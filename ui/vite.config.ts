import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// Library code goes into its own chunks so the shell can embed and hash each one;
// the bridge client is its own chunk as well.
const CHUNK_GROUPS = [
  { name: "react", test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/ },
  { name: "virtual", test: /node_modules[\\/]@tanstack[\\/]/ },
  { name: "icons", test: /node_modules[\\/]lucide-react[\\/]/ },
  { name: "bridge", test: /src[\\/]bridge[\\/]/ },
];

export default defineConfig({
  base: "./",
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        codeSplitting: { groups: CHUNK_GROUPS },
      },
    },
  },
});
