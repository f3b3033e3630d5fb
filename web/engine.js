// The engine: the WebAssembly module's calls as plain functions, shared by the page's worker and
// the npm package (on the calling thread in Node, in the player's worker in browsers). A classic
// script without imports, so that it can run as a worker's source or inside a function; the
// module's factory, createKovaModule, and its code gzipped as base64, KOVA_WASM_GZIP, are defined
// before it in the same source.
'use strict';

// kova_decode's result fields, in the order kova_web.cpp lists them.
const KOVA_DECODE_FIELDS = ['status', 'screenWidth', 'screenHeight', 'drawingWidth',
  'drawingHeight', 'stride', 'bitsPerPixel', 'frameCount', 'frameRate', 'timerDelay', 'animated',
  'animFlags'];

// The module's code, gzipped in KOVA_WASM_GZIP (raw code in base64 defeats the compression of a
// page, compressed code in base64 costs only the base64), inflated with the platform's
// DecompressionStream, which browsers and Node 18 have.
async function kovaWasmCode() {
  const packed = Uint8Array.from(atob(KOVA_WASM_GZIP), (c) => c.charCodeAt(0));
  const reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip')).getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    size += value.length;
  }
  const code = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    code.set(chunk, at);
    at += chunk.length;
  }
  return code.buffer;
}

// The module's calls. Each result is copied out of the module's memory before the next call.
function kovaCalls(kova) {
  function withBytes(bytes, use) {
    const at = kova._malloc(Math.max(bytes.length, 1));
    kova.HEAPU8.set(bytes, at);
    try {
      return use(at);
    } finally {
      kova._free(at);
    }
  }

  function withText(text, use) {
    const size = kova.lengthBytesUTF8(text) + 1;
    const at = kova._malloc(size);
    kova.stringToUTF8(text, at, size);
    try {
      return use(at);
    } finally {
      kova._free(at);
    }
  }

  // The text after the NUL that ends the text at address at.
  function secondText(at, first) {
    return kova.UTF8ToString(at + kova.lengthBytesUTF8(first) + 1);
  }

  return {
    kova,
    withBytes,
    withText,
    secondText,

    // Bytes, or the fault with its line and column (0 when the fault has no place).
    compile(text) {
      const fields = withText(text, (at) => kova._kova_compile(at) >> 2);
      const [status, count, bytesAt, line, column, messageAt] = kova.HEAP32.subarray(fields, fields + 6);
      if (status !== 0) return { error: { message: kova.UTF8ToString(messageAt), line, column } };
      return { bytes: kova.HEAPU8.slice(bytesAt, bytesAt + count) };
    },

    // The text form and the warnings that say why it does not give the bytes back.
    decompile(bytes, name) {
      const textAt = withBytes(bytes, (at) =>
        withText(name, (nameAt) => kova._kova_decompile(at, bytes.length, nameAt)));
      const text = kova.UTF8ToString(textAt);
      return { text, warnings: secondText(textAt, text).split('\n').filter((w) => w) };
    },

    // The decode's fields, every frame's RGBA one after another (pixels) and every frame's
    // rectangle as four int16 values (dirty), both as ArrayBuffers. Settings: width, height,
    // portrait, colour (1, 3 or 5), animationOn, frameRate.
    decode(bytes, s) {
      const fieldsAt = withBytes(bytes, (at) => kova._kova_decode(at, bytes.length,
        s.width, s.height, s.portrait ? 1 : 0, s.colour, s.animationOn ? 1 : 0, s.frameRate) >> 2);
      const values = kova.HEAP32.subarray(fieldsAt, fieldsAt + KOVA_DECODE_FIELDS.length);
      const result = {};
      KOVA_DECODE_FIELDS.forEach((name, i) => { result[name] = values[i]; });
      result.animated = result.animated !== 0;
      const size = result.stride * result.drawingHeight * 4 * result.frameCount;
      const pixelsAt = kova._kova_frame_pixels();
      result.pixels = kova.HEAPU8.slice(pixelsAt, pixelsAt + size).buffer;
      const dirtyAt = kova._kova_frame_dirty() >> 1;
      result.dirty = kova.HEAP16.slice(dirtyAt, dirtyAt + 4 * result.frameCount).buffer;
      return result;
    },

    // The viewer's message for a file of this name over the size limit.
    tooLarge(name) {
      return withText(name, (at) => kova.UTF8ToString(kova._kova_too_large_message(at)));
    },

    // The target screen of these settings after the orientation rule.
    screen(s) {
      const packed = kova._kova_target_screen(s.width, s.height, s.portrait ? 1 : 0);
      return { screenWidth: packed & 0xFFFF, screenHeight: packed >>> 16 };
    },
  };
}

// The module, ready, with its calls.
function kovaEngine() {
  return kovaWasmCode().then((wasmBinary) => createKovaModule({ wasmBinary })).then(kovaCalls);
}

// A worker's side of the player's requests: { id, op, args } in, { id, result } or
// { id, error } out, one request at a time. A decode's buffers are transferred.
function kovaServe(engine) {
  onmessage = async (event) => {
    const { id, op, args } = event.data;
    try {
      const calls = await engine;
      if (!['compile', 'decompile', 'decode', 'tooLarge', 'screen'].includes(op)) throw new Error(`no call ${op}`);
      const result = calls[op](...args);
      const transfer = op === 'decode' ? [result.pixels, result.dirty] : [];
      postMessage({ id, result }, transfer);
    } catch (error) {
      postMessage({ id, error: String((error && error.message) || error) });
    }
  };
}
