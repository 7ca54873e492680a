// The executable under test and the names it goes by: where the build puts it and its helpers,
// where tests leave their screenshots, its application id and its window's title.
import { join, resolve } from 'node:path';

export const ROOT = resolve(new URL('../..', import.meta.url).pathname);
export const BUILD_DIR = resolve(ROOT, process.env.QUARN_BUILD_DIR || 'build');
export const EXE = join(BUILD_DIR, 'quarn-fit');
export const XCTL = join(BUILD_DIR, 'xctl');
export const ARTIFACTS = join(ROOT, 'e2e', 'artifacts');
export const APP_IDENTIFIER = 'de.hollbrand.quarnfit';
export const APP_TITLE = 'Quarn Fit';
