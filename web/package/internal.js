// What the plain API and the element share: the engine on the calling thread, the checks of the
// decode options (the rules of kova render and the viewer), and a decode's result as frames.

import engineSource from './engine-source.js';

// The viewer reads drawings of at most this many bytes; kova compile reads texts of at most
// TEXT_LIMIT bytes.
export const FILE_LIMIT = 1024;
export const TEXT_LIMIT = 1 << 20;

export { engineSource };

// The engine's source run inside a function, its names kept there; define, exports and module
// are shadowed so that the module's loader never registers itself with a loader of the page.
let local = null;
export function localEngine() {
  if (!local) {
    // eslint-disable-next-line no-new-func
    local = new Function('define', 'exports', 'module', `${engineSource}\nreturn kovaEngine();`)();
    local.catch(() => { local = null; });
  }
  return local;
}

// A fault of a drawing or a text: code is 'too-large', 'text' (a compile fault, with line and
// column counted from 1, 0 when the fault has no place) or 'decode'.
export class KovaError extends Error {
  constructor(message, code, details = {}) {
    super(message);
    this.name = 'KovaError';
    this.code = code;
    Object.assign(this, details);
  }
}

const OPTION_NAMES = ['width', 'height', 'portrait', 'depth', 'fps', 'animation', 'name'];
// Colour depth in bits per pixel, and the colour request the decoder takes for it.
const COLOUR_REQUESTS = { 1: 1, 2: 3, 6: 5 };

function describe(value) {
  return typeof value === 'string' ? JSON.stringify(value) : String(value);
}

function wholeNumber(name, value, low, high, fallback, note = '') {
  if (value === undefined) return fallback;
  if (typeof value !== 'number' || !Number.isInteger(value) || value < low || value > high) {
    throw new RangeError(`invalid ${name} ${describe(value)}: expected a whole number from ${low} to ${high}${note}`);
  }
  return value;
}

function flag(name, value, fallback) {
  if (value === undefined) return fallback;
  if (typeof value !== 'boolean') throw new RangeError(`invalid ${name} ${describe(value)}: expected true or false`);
  return value;
}

// The engine's settings for decode options, or a RangeError naming the option and its rule: the
// target screen before the orientation rule, each side 1 to 65535 (default 160 x 120); portrait
// (default false); depth 1, 2 or 6 bits per pixel (default 6); fps 0 to 30, 0 for the default of
// 12; animation (default true; false gives one frame).
export function decodeSettings(options) {
  if (options === null || typeof options !== 'object') {
    throw new TypeError('the decode options must be an object');
  }
  for (const key of Object.keys(options)) {
    if (!OPTION_NAMES.includes(key)) {
      throw new RangeError(`unknown option ${key}: the options are ${OPTION_NAMES.join(', ')}`);
    }
  }
  const depth = options.depth === undefined ? 6 : options.depth;
  if (!Object.prototype.hasOwnProperty.call(COLOUR_REQUESTS, depth) || typeof depth !== 'number') {
    throw new RangeError(`invalid depth ${describe(depth)}: expected 1 (black and white), 2 (grey) or 6 (colour) bits per pixel`);
  }
  if (options.name !== undefined && typeof options.name !== 'string') {
    throw new RangeError(`invalid name ${describe(options.name)}: expected the drawing's file name`);
  }
  return {
    width: wholeNumber('width', options.width, 1, 65535, 160),
    height: wholeNumber('height', options.height, 1, 65535, 120),
    portrait: flag('portrait', options.portrait, false),
    colour: COLOUR_REQUESTS[depth],
    animationOn: flag('animation', options.animation, true),
    frameRate: wholeNumber('fps', options.fps, 0, 30, 0, ' (0 for the default of 12)'),
  };
}

// A drawing's bytes as a Uint8Array: from a Uint8Array (a Node Buffer too), any other view or an
// ArrayBuffer.
export function drawingBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  throw new TypeError('a drawing is given as a Uint8Array, another ArrayBuffer view or an ArrayBuffer');
}

export function tooLargeError(message) {
  return new KovaError(message, 'too-large');
}

// The engine's decode result as the API gives it: every frame an RGBA image of width x height
// (the frame's stride x the fitted height) with the rectangle that changed from the frame before.
export function decodedFrames(result) {
  if (result.status !== 0) {
    throw new KovaError(result.status === 1 ? `larger than the ${FILE_LIMIT}-byte limit of a drawing`
      : 'there is not enough memory for its frames', 'decode');
  }
  const width = result.stride;
  const height = result.drawingHeight;
  const size = width * height * 4;
  const dirty = new Int16Array(result.dirty);
  const frames = [];
  for (let k = 0; k < result.frameCount; k++) {
    const [left, top, right, bottom] = dirty.subarray(4 * k, 4 * k + 4);
    frames.push({
      data: new Uint8ClampedArray(result.pixels, k * size, size),
      width,
      height,
      dirty: { x: left, y: top, width: right - left + 1, height: bottom - top + 1 },
    });
  }
  return {
    screen: { width: result.screenWidth, height: result.screenHeight },
    drawing: { width: result.drawingWidth, height: result.drawingHeight },
    width,
    height,
    depth: result.bitsPerPixel,
    frameRate: result.frameRate,
    delay: result.timerDelay,
    animated: result.animated,
    frames,
  };
}

// Whether a text is over TEXT_LIMIT bytes of UTF-8, encoded only when it might be.
export function overTextLimit(text) {
  return text.length * 3 > TEXT_LIMIT && new TextEncoder().encode(text).length > TEXT_LIMIT;
}

export function compileError(error) {
  const where = error.line ? `Line ${error.line}, column ${error.column}: ` : '';
  return new KovaError(`${where}${error.message}`, 'text',
    { line: error.line, column: error.column, reason: error.message });
}
