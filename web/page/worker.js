// The page's worker: every compile, decompile and decode runs here, off the page's thread, so that
// no drawing can freeze the page. The page ends a worker that is still busy when a newer request
// comes and starts a fresh one. createKovaModule, the WebAssembly module's factory, and the
// module's code, KOVA_WASM_GZIP, are defined above this script in the same worker source.
'use strict';

// kova_decode's result fields, in the order kova_web.cpp lists them.
const DECODE_FIELDS = ['status', 'screenWidth', 'screenHeight', 'drawingWidth', 'drawingHeight',
  'stride', 'bitsPerPixel', 'frameCount', 'frameRate', 'timerDelay', 'animated', 'animFlags'];

// The module's WebAssembly is embedded gzipped, as base64 in KOVA_WASM_GZIP (set by the bundler
// above this script): raw code in base64 defeats the compression of the page, while compressed
// code in base64 costs only the base64. It is inflated here and handed to the module's factory.
async function wasmCode() {
  const packed = Uint8Array.from(atob(KOVA_WASM_GZIP), (c) => c.charCodeAt(0));
  const inflated = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Response(inflated).arrayBuffer();
}

const ready = wasmCode().then((wasmBinary) => createKovaModule({ wasmBinary }));

function withBytes(kova, bytes, use) {
  const at = kova._malloc(Math.max(bytes.length, 1));
  kova.HEAPU8.set(bytes, at);
  try {
    return use(at);
  } finally {
    kova._free(at);
  }
}

function withText(kova, text, use) {
  const size = kova.lengthBytesUTF8(text) + 1;
  const at = kova._malloc(size);
  kova.stringToUTF8(text, at, size);
  try {
    return use(at);
  } finally {
    kova._free(at);
  }
}

function compile(kova, text) {
  const fields = withText(kova, text, (at) => kova._kova_compile(at) >> 2);
  const [status, count, bytesAt, line, column, messageAt] = kova.HEAP32.subarray(fields, fields + 6);
  if (status !== 0) return { error: { message: kova.UTF8ToString(messageAt), line, column } };
  return { bytes: kova.HEAPU8.slice(bytesAt, bytesAt + count) };
}

function decompile(kova, bytes, name) {
  const textAt = withBytes(kova, bytes, (at) =>
    withText(kova, name, (nameAt) => kova._kova_decompile(at, bytes.length, nameAt)));
  const text = kova.UTF8ToString(textAt);
  const warnings = kova.UTF8ToString(textAt + kova.lengthBytesUTF8(text) + 1);
  return { text, warnings: warnings.split('\n').filter((w) => w) };
}

function decode(kova, bytes, s) {
  const fieldsAt = withBytes(kova, bytes, (at) => kova._kova_decode(at, bytes.length,
    s.width, s.height, s.portrait ? 1 : 0, s.colour, s.animationOn ? 1 : 0, s.frameRate) >> 2);
  const values = kova.HEAP32.subarray(fieldsAt, fieldsAt + DECODE_FIELDS.length);
  const result = {};
  DECODE_FIELDS.forEach((name, i) => { result[name] = values[i]; });
  result.animated = result.animated !== 0;
  const size = result.stride * result.drawingHeight * 4 * result.frameCount;
  const pixelsAt = kova._kova_frame_pixels();
  result.pixels = kova.HEAPU8.slice(pixelsAt, pixelsAt + size).buffer;
  return result;
}

// SVG art through the import of kova import: the text and the list of its elements, as the page
// read them with the browser's parser (each element's fields ended by U+001F, each element by
// U+001E, as kova_import_svg reads them).
function importSvg(kova, art) {
  const list = art.elements.map((e) => `${e.flat(2).join('\x1f')}\x1f`).join('\x1e');
  const at = withText(kova, art.svg, (svgAt) => withText(kova, list,
    (listAt) => withText(kova, art.name, (nameAt) => kova._kova_import_svg(svgAt, listAt, nameAt))));
  const text = kova.UTF8ToString(at);
  const rest = kova.UTF8ToString(at + kova.lengthBytesUTF8(text) + 1);
  if (!text) return { error: rest };
  return { text, report: rest.split('\n').filter((line) => line) };
}

function screen(kova, s) {
  const packed = kova._kova_target_screen(s.width, s.height, s.portrait ? 1 : 0);
  return { screenWidth: packed & 0xFFFF, screenHeight: packed >>> 16 };
}

// A request names its id and settings and one of: text (compile it, then decode the bytes),
// bytes with decompile set (show their text, then decode them), bytes alone (decode them),
// tooLarge (the name of a file refused for its size), or nothing (only the target screen). Every
// reply carries the id; the last one has done set.
onmessage = async (event) => {
  const kova = await ready;
  const request = event.data;
  const reply = (message, transfer) => postMessage({ id: request.id, ...message }, transfer || []);
  try {
    if (request.tooLarge !== undefined) {
      const message = withText(kova, request.tooLarge,
        (at) => kova.UTF8ToString(kova._kova_too_large_message(at)));
      return reply({ kind: 'refused', message, done: true });
    }
    if (request.importSvg !== undefined) {
      const imported = importSvg(kova, request.importSvg);
      if (imported.error) return reply({ kind: 'importFailed', message: imported.error, done: true });
      reply({ kind: 'imported', text: imported.text, report: imported.report });
      request.text = imported.text;
    }
    let bytes = request.bytes;
    if (request.text !== undefined) {
      const compiled = compile(kova, request.text);
      if (compiled.error) return reply({ kind: 'error', error: compiled.error, done: true });
      bytes = compiled.bytes;
      reply({ kind: 'compiled', bytes });
    } else if (bytes && request.decompile) {
      reply({ kind: 'text', ...decompile(kova, bytes, request.name) });
    }
    if (!bytes) return reply({ kind: 'screen', ...screen(kova, request.settings), done: true });
    const result = decode(kova, bytes, request.settings);
    if (result.status !== 0) {
      const reason = result.status === 1 ? 'it is over the 1024-byte limit of a drawing'
        : 'there is not enough memory for its frames';
      return reply({ kind: 'failed', message: reason, done: true });
    }
    reply({ kind: 'decoded', result, done: true }, [result.pixels]);
  } catch (error) {
    reply({ kind: 'failed', message: String(error && error.message || error), done: true });
  }
};
