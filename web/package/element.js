// <kova-player>: a drawing played on a canvas at its own timing, looping, for a target screen
// with the viewer's settings as attributes. Decodes run in one worker that every player of the
// page shares (on the page's thread where no worker can be started). Playback stops while the
// player is off screen or the page is hidden, and does not start by itself when the reader
// prefers reduced motion. Importing this module defines the element where custom elements exist
// (in Node it defines nothing).

import {
  FILE_LIMIT, KovaError, TEXT_LIMIT, compileError, decodeSettings, decodedFrames, drawingBytes,
  engineSource, localEngine, overTextLimit, tooLargeError,
} from './internal.js';

const SCREEN_GREY = 'rgb(170, 170, 170)';
// Attributes whose change decodes again, and those that only change how frames are shown.
const DECODE_ATTRIBUTES = ['src', 'width', 'height', 'portrait', 'depth', 'fps', 'animation'];
const SHOW_ATTRIBUTES = ['paused', 'play', 'zoom'];
// A superseded decode still running after this long has its worker ended and a fresh one started,
// so that a slow drawing never holds up the players behind it.
const SUPERSEDED_MS = 100;

// ---- The decoder, off the page's thread ----------------------------------------------------

// One worker for every player; requests go one at a time, in order. Each request can be
// cancelled: a waiting one is dropped, a running one is ignored and, if it runs on, ended with
// its worker.
const engine = {
  worker: null,
  url: '',
  up: false,            // the worker's script ran
  unavailable: false,   // no worker can be started here: requests run on this thread
  queue: [],
  running: null,
  next: 1,

  request(op, args) {
    const job = { id: this.next++, op, args, cancelled: false };
    job.promise = new Promise((resolve, reject) => {
      job.resolve = resolve;
      job.reject = reject;
    });
    job.cancel = () => this.cancel(job);
    this.queue.push(job);
    this.pump();
    return job;
  },

  start() {
    if (this.unavailable || typeof Worker !== 'function' || typeof Blob !== 'function') return false;
    try {
      if (!this.url) {
        const source = `${engineSource}\nkovaServe(kovaEngine());\npostMessage({ up: true });\n`;
        this.url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
      }
      this.worker = new Worker(this.url);
    } catch (error) {
      this.unavailable = true;
      return false;
    }
    this.up = false;
    this.worker.onmessage = (event) => this.answer(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.failed(event.message || 'the decoder stopped');
    };
    return true;
  },

  stop() {
    if (this.worker) this.worker.terminate();
    this.worker = null;
  },

  pump() {
    if (this.running || !this.queue.length) return;
    const job = this.queue.shift();
    this.running = job;
    if (!this.worker && !this.start()) {
      this.runHere(job);
      return;
    }
    this.worker.postMessage({ id: job.id, op: job.op, args: job.args });
  },

  // A request on this thread, where no worker can be started.
  runHere(job) {
    localEngine().then((calls) => calls[job.op](...job.args)).then(
      (result) => this.finish(job, result, null),
      (error) => this.finish(job, null, error));
  },

  finish(job, result, error) {
    if (this.running !== job) return;
    clearTimeout(job.timer);
    this.running = null;
    if (error) job.reject(error);
    else job.resolve(result);
    this.pump();
  },

  answer(message) {
    if (message.up) {
      this.up = true;
      return;
    }
    const job = this.running;
    if (!job || message.id !== job.id) return;
    this.finish(job, message.result, message.error === undefined ? null : new Error(message.error));
  },

  // The worker failed: one that never ran its script cannot run here (a page's policy may forbid
  // it), so requests run on this thread from now on; one that ran fails the request it had, and
  // the next request gets a fresh worker.
  failed(message) {
    const job = this.running;
    this.stop();
    if (!this.up) {
      this.unavailable = true;
      if (job) this.runHere(job);
      return;
    }
    if (job) this.finish(job, null, new Error(`the decoder stopped: ${message}`));
  },

  cancel(job) {
    if (job.cancelled) return;
    job.cancelled = true;
    const waiting = this.queue.indexOf(job);
    if (waiting >= 0) {
      this.queue.splice(waiting, 1);
      job.reject(new DOMException('superseded', 'AbortError'));
    } else if (this.running === job && this.worker) {
      job.timer = setTimeout(() => {
        if (this.running !== job) return;
        this.stop();
        this.finish(job, null, new DOMException('superseded', 'AbortError'));
      }, SUPERSEDED_MS);
    }
  },
};

// ---- What every player watches -------------------------------------------------------------

const players = new Set();            // the players in a document

const reducedMotion = typeof matchMedia === 'function'
  ? matchMedia('(prefers-reduced-motion: reduce)') : null;

function watchPage() {
  if (reducedMotion) {
    const changed = () => players.forEach((p) => p._updatePlayback());
    if (reducedMotion.addEventListener) reducedMotion.addEventListener('change', changed);
    else reducedMotion.addListener(changed);
  }
  document.addEventListener('visibilitychange', () => players.forEach((p) => p._updatePlayback()));
}

const onScreen = typeof IntersectionObserver === 'function'
  ? new IntersectionObserver((entries) => {
    for (const entry of entries) {
      entry.target._offscreen = !entry.isIntersecting;
      entry.target._updatePlayback();
    }
  }) : null;

// One animation-frame loop for every player that plays.
const ticker = {
  playing: new Set(),
  id: 0,
  add(player) {
    this.playing.add(player);
    if (!this.id) this.id = requestAnimationFrame((now) => this.tick(now));
  },
  remove(player) {
    this.playing.delete(player);
    if (!this.playing.size && this.id) {
      cancelAnimationFrame(this.id);
      this.id = 0;
    }
  },
  tick(now) {
    this.id = 0;
    for (const player of this.playing) player._tick(now);
    if (this.playing.size) this.id = requestAnimationFrame((time) => this.tick(time));
  },
};

// A whole number typed into an attribute, or the text itself for the checks to name.
function attributeNumber(text) {
  return /^\s*\d+\s*$/.test(text) ? Number(text) : text;
}

// The target screen without a drawing, by the viewer's orientation rule: portrait puts the
// longer side upright and caps the screen at 240 x 320, landscape lays it down and caps it at
// 320 x 240; equal sides are never swapped.
function targetScreen({ width, height, portrait }) {
  const [w, h] = portrait === width > height ? [height, width] : [width, height];
  return portrait ? { width: Math.min(w, 240), height: Math.min(h, 320) }
    : { width: Math.min(w, 320), height: Math.min(h, 240) };
}

function fileName(src) {
  const path = src.replace(/[?#].*$/, '');
  return decodeURIComponent(path.slice(path.lastIndexOf('/') + 1)) || 'drawing.kva';
}

// ---- The element ---------------------------------------------------------------------------

const Base = typeof HTMLElement === 'function' ? HTMLElement : class {};

export class KovaPlayer extends Base {
  static get observedAttributes() {
    return DECODE_ATTRIBUTES.concat(SHOW_ATTRIBUTES);
  }

  constructor() {
    super();
    const root = this.attachShadow({ mode: 'open' });
    root.innerHTML = '<style>:host{display:inline-block;vertical-align:top}:host([hidden]){display:none}' +
      'canvas{display:block;image-rendering:crisp-edges;image-rendering:pixelated}</style>' +
      '<canvas part="screen" role="img" width="160" height="120"></canvas>';
    this._canvas = root.querySelector('canvas');
    this._context = this._canvas.getContext('2d');
    this._origin = 'src';         // where the drawing comes from: src, bytes, text or decoded
    this._bytes = null;
    this._text = '';
    this._decoded = null;
    this._images = [];
    this._frame = 0;
    this._screen = { width: 160, height: 120 };
    this._error = null;
    this._job = null;
    this._fetching = null;
    this._generation = 0;
    this._scheduled = false;
    this._offscreen = false;
    this._playRequested = false;
    this._due = 0;
  }

  connectedCallback() {
    if (!players.size && !KovaPlayer._watching) {
      KovaPlayer._watching = true;
      watchPage();
    }
    players.add(this);
    if (onScreen) onScreen.observe(this);
    this._schedule();
    this._paint();
  }

  disconnectedCallback() {
    players.delete(this);
    if (onScreen) onScreen.unobserve(this);
    // A decode still on its way is dropped; connecting again decodes afresh.
    this._generation += 1;
    this._cancel();
    this._updatePlayback();
  }

  attributeChangedCallback(name, old, value) {
    if (old === value) return;
    if (name === 'src') this._origin = 'src';
    if (DECODE_ATTRIBUTES.includes(name)) this._schedule();
    else if (name === 'zoom') this._paint();
    else this._updatePlayback();
  }

  // ---- Properties and methods ----

  get src() { return this.getAttribute('src') || ''; }
  set src(value) { this.setAttribute('src', value); }

  // The drawing's bytes; setting them decodes them (src and text are then not used).
  get bytes() { return this._origin === 'bytes' ? this._bytes : null; }
  set bytes(value) {
    this._bytes = value === null ? null : new Uint8Array(drawingBytes(value));
    this._origin = 'bytes';
    this._schedule();
  }

  // A drawing text; setting it compiles and decodes it.
  get text() { return this._origin === 'text' ? this._text : ''; }
  set text(value) {
    this._text = String(value);
    this._origin = 'text';
    this._schedule();
  }

  get paused() { return this.hasAttribute('paused'); }
  set paused(value) { this.toggleAttribute('paused', Boolean(value)); }

  // The decode's result as decode() of kova-player gives it, or null. Setting it shows frames
  // decoded elsewhere (by decode(), in a worker of the page's own) as they are: the attributes of
  // the decode then change nothing until src, bytes or text is set again. Its frames may be none
  // (the screen alone).
  get decoded() { return this._decoded; }
  set decoded(value) {
    this._cancel();
    this._generation += 1;
    this._origin = 'decoded';
    if (value) this._install(value);
    else this._install(null, this._screen);
  }
  // The last fault ({ message, code, line, column }), or null.
  get error() { return this._error; }
  get frameCount() { return this._images.length; }
  // Whether frames are advancing now.
  get playing() { return ticker.playing.has(this); }

  get frame() { return this._frame; }
  set frame(value) {
    const count = this._images.length;
    if (!count) return;
    this._frame = ((Math.trunc(Number(value) || 0) % count) + count) % count;
    this._show();
  }

  // Plays, even when the reader prefers reduced motion.
  play() {
    this._playRequested = true;
    if (this.hasAttribute('paused')) this.removeAttribute('paused');
    else this._updatePlayback();
  }

  pause() {
    this._playRequested = false;
    this.setAttribute('paused', '');
  }

  // Pauses and shows the frame by frames on (back for a negative number).
  step(by = 1) {
    this.pause();
    this.frame = this._frame + by;
  }

  // ---- Decoding ----

  _schedule() {
    if (this._scheduled || !this.isConnected || this._origin === 'decoded') return;
    this._scheduled = true;
    Promise.resolve().then(() => {
      this._scheduled = false;
      if (this.isConnected && this._origin !== 'decoded') this._decode();
    });
  }

  _cancel() {
    if (this._job) this._job.cancel();
    this._job = null;
    if (this._fetching) this._fetching.abort();
    this._fetching = null;
  }

  // Runs an engine call for the current decode; null when a newer decode superseded it.
  async _call(generation, op, args) {
    this._job = engine.request(op, args);
    try {
      const result = await this._job.promise;
      return generation === this._generation ? result : null;
    } catch (error) {
      if (generation !== this._generation) return null;
      throw error;
    }
  }

  _options() {
    const options = {};
    for (const name of ['width', 'height', 'depth', 'fps']) {
      if (this.hasAttribute(name)) options[name] = attributeNumber(this.getAttribute(name));
    }
    options.portrait = this.hasAttribute('portrait');
    const animation = this.getAttribute('animation');
    if (animation !== null && !['', 'on', 'off'].includes(animation)) {
      throw new RangeError(`invalid animation ${JSON.stringify(animation)}: expected on or off`);
    }
    options.animation = animation !== 'off';
    return options;
  }

  async _decode() {
    this._cancel();
    const generation = ++this._generation;
    try {
      const settings = decodeSettings(this._options());
      let bytes = null;
      let name = 'drawing.kva';
      if (this._origin === 'bytes') {
        bytes = this._bytes;
      } else if (this._origin === 'text') {
        if (overTextLimit(this._text)) {
          throw new KovaError(`larger than the ${TEXT_LIMIT}-byte (1 MB) limit of a drawing text`, 'too-large');
        }
        const compiled = await this._call(generation, 'compile', [this._text]);
        if (!compiled) return;
        if (compiled.error) throw compileError(compiled.error);
        bytes = compiled.bytes;
      } else if (this.src) {
        name = fileName(this.src);
        bytes = await this._fetch(generation);
        if (!bytes) return;
      }
      if (!bytes) {
        this._install(null, targetScreen(settings));
        return;
      }
      if (bytes.length > FILE_LIMIT) {
        const message = await this._call(generation, 'tooLarge', [name]);
        if (message !== null) throw tooLargeError(message);
        return;
      }
      const result = await this._call(generation, 'decode', [bytes, settings]);
      if (result) this._install(decodedFrames(result));
    } catch (error) {
      if (generation === this._generation) this._fail(error);
    }
  }

  async _fetch(generation) {
    const src = this.src;
    const controller = typeof AbortController === 'function' ? new AbortController() : null;
    this._fetching = controller;
    let response;
    try {
      response = await fetch(new URL(src, document.baseURI).href, controller ? { signal: controller.signal } : {});
    } catch (error) {
      if (generation !== this._generation) return null;
      throw new KovaError(`Cannot read ${src}: ${error.message}`, 'read');
    }
    if (!response.ok) {
      throw new KovaError(`Cannot read ${src}: ${response.status} ${response.statusText}`.trim(), 'read');
    }
    const data = new Uint8Array(await response.arrayBuffer());
    return generation === this._generation ? data : null;
  }

  _install(decoded, screen) {
    this._job = null;
    this._error = null;
    this._decoded = decoded;
    this._images = decoded ? decoded.frames.map((f) => (f.width && f.height
      ? new ImageData(f.data, f.width, f.height) : null)) : [];
    this._screen = decoded ? decoded.screen : screen;
    this._frame = 0;
    this._paint();
    this._updatePlayback();
    if (decoded && this._origin !== 'decoded') {
      this.dispatchEvent(new CustomEvent('load', { detail: {
        frames: decoded.frames.length, frameRate: decoded.frameRate, delay: decoded.delay,
        animated: decoded.animated, screen: decoded.screen, drawing: decoded.drawing,
      } }));
    }
  }

  // A fault: no frames are shown (the screen stays), and the error event says why.
  _fail(error) {
    this._job = null;
    this._decoded = null;
    this._images = [];
    this._frame = 0;
    this._error = { message: error.message, code: error.code || (error instanceof RangeError ? 'options' : 'decode') };
    if (error.line !== undefined) Object.assign(this._error, { line: error.line, column: error.column, reason: error.reason });
    this._paint();
    this._updatePlayback();
    this.dispatchEvent(new CustomEvent('error', { detail: { ...this._error } }));
  }

  // ---- Showing frames ----

  // The target screen as a light grey rectangle with the frame centred on it by its stride and
  // height and cut to it, as the desktop viewer and kova render show it.
  _paint() {
    const canvas = this._canvas;
    const width = Math.max(this._screen.width, 1);
    const height = Math.max(this._screen.height, 1);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    // Each drawing pixel is a whole number of device pixels: zoom of them, times the device's
    // pixel ratio rounded, so that pixels stay crisp on any screen.
    const zoom = Math.min(16, Math.max(1, Math.trunc(Number(this.getAttribute('zoom'))) || 1));
    const ratio = (typeof devicePixelRatio === 'number' && devicePixelRatio) || 1;
    const scale = zoom * Math.max(1, Math.round(ratio)) / ratio;
    canvas.style.width = `${width * scale}px`;
    canvas.style.height = `${height * scale}px`;
    this._context.fillStyle = SCREEN_GREY;
    this._context.fillRect(0, 0, width, height);
    this._show();
  }

  _show() {
    const image = this._images[this._frame];
    if (image) {
      this._context.putImageData(image, Math.trunc((this._screen.width - image.width) / 2),
        Math.trunc((this._screen.height - image.height) / 2));
    }
    this.dispatchEvent(new CustomEvent('frame', { detail: { frame: this._frame } }));
  }

  _updatePlayback() {
    const motionAllowed = !(reducedMotion && reducedMotion.matches) || this._playRequested ||
      this.hasAttribute('play');
    const play = this.isConnected && this._images.length > 1 && !this.hasAttribute('paused') &&
      !this._offscreen && document.visibilityState !== 'hidden' && motionAllowed;
    if (play && !ticker.playing.has(this)) {
      this._due = 0;
      ticker.add(this);
    } else if (!play && ticker.playing.has(this)) {
      ticker.remove(this);
    }
  }

  // Every frame in turn, each shown for the drawing's delay; a player that fell behind by more
  // than a frame starts its timing afresh rather than rushing through the frames it missed.
  _tick(now) {
    const delay = this._decoded.delay;
    if (!this._due) {
      this._due = now + delay;
      return;
    }
    if (now < this._due) return;
    this._due = now - this._due > delay ? now + delay : this._due + delay;
    this._frame = (this._frame + 1) % this._images.length;
    this._show();
  }
}

if (typeof customElements === 'object' && customElements && !customElements.get('kova-player')) {
  customElements.define('kova-player', KovaPlayer);
}
