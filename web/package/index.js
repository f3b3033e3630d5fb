// kova-player: Kova line drawings decoded into RGBA frames, as kova render and the viewer decode
// them, and their text form compiled and decompiled, in browsers and in Node. Each call runs on
// the calling thread; the first one starts the WebAssembly engine, which the others share.
// The <kova-player> element is the entry point kova-player/element.

import {
  FILE_LIMIT, KovaError, TEXT_LIMIT, compileError, decodeSettings, decodedFrames, drawingBytes,
  localEngine, overTextLimit, tooLargeError,
} from './internal.js';

export { FILE_LIMIT, KovaError, TEXT_LIMIT };

// Every frame of a drawing for a target screen: see index.d.ts.
export async function decode(bytes, options = {}) {
  const data = drawingBytes(bytes);
  const settings = decodeSettings(options);
  const calls = await localEngine();
  if (data.length > FILE_LIMIT) throw tooLargeError(calls.tooLarge(options.name || 'drawing.kva'));
  return decodedFrames(calls.decode(data, settings));
}

// A drawing's bytes from its text form, or a KovaError with the fault's line and column.
export async function compile(text) {
  if (typeof text !== 'string') throw new TypeError('a drawing text is given as a string');
  if (overTextLimit(text)) {
    throw new KovaError(`larger than the ${TEXT_LIMIT}-byte (1 MB) limit of a drawing text`, 'too-large');
  }
  const calls = await localEngine();
  const compiled = calls.compile(text);
  if (compiled.error) throw compileError(compiled.error);
  return compiled.bytes;
}

// The text form of a drawing, and the warnings that say why the text does not give the bytes back.
export async function decompile(bytes, options = {}) {
  const data = drawingBytes(bytes);
  const name = options.name === undefined ? 'drawing.kva' : options.name;
  if (typeof name !== 'string') throw new RangeError('invalid name: expected the drawing\'s file name');
  const calls = await localEngine();
  if (data.length > FILE_LIMIT) throw tooLargeError(calls.tooLarge(name));
  return calls.decompile(data, name);
}
