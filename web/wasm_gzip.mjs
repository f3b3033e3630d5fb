// The WebAssembly beside a module's loader (MODULE_JS with .wasm for .js), gzipped as small as
// the format allows: zopfli's deflate is about 5 % smaller than zlib's best, which the page's
// size limit needs, and any gzip reader (the engine's DecompressionStream) inflates it.
import { execFileSync } from 'node:child_process';

export function gzipWasm(moduleJs) {
  const wasm = moduleJs.replace(/\.js$/, '.wasm');
  try {
    return execFileSync('zopfli', ['--gzip', '--i15', '-c', wasm], { maxBuffer: 64 << 20 });
  } catch (error) {
    const reason = error.code === 'ENOENT' ? 'zopfli is not installed (scripts/setup.sh installs it)' : error.message;
    throw new Error(`cannot gzip ${wasm}: ${reason}`);
  }
}
