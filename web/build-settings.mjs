// The page's build settings, from the file that CMake writes into the build folder
// (page-settings.json; the settings are declared in shell/cmake/page_scripts.cmake). The page build
// fills them into the markup and, through these defines, into the script; test harnesses that bundle
// the page's modules themselves use the same defines.
import { readFileSync } from 'node:fs';

export function readPageSettings(file) {
  const { site } = JSON.parse(readFileSync(file, 'utf8'));
  if (typeof site !== 'string') throw new Error(`${file}: no "site"`);
  return { site };
}

// esbuild defines: the global names in the page's modules that the bundle replaces by the values.
export const scriptDefines = ({ site }) => ({ QUARN_SITE_ORIGIN: JSON.stringify(site) });
