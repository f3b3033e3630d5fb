// The page: settings, the transport and the text editor on the main thread; every compile and
// decode goes to the worker, and the frames play in the page's <kova-player>, the element of the
// npm package. KOVA_GALLERY (the bundled drawings), KOVA_WORKER_SOURCE (the worker with the
// WebAssembly module) and kovaPlayer (the element's code) are defined by the page before this
// script.
'use strict';

const FILE_LIMIT = 1024;              // the viewer reads drawings of at most this many bytes
const TEXT_LIMIT = 1 << 20;           // kova compile reads texts of at most this many bytes
const PRESETS = [[40, 32], [80, 64], [160, 120], [160, 160], [320, 240]];
const USER_DEFINE = 5;
const EDIT_PAUSE_MS = 300;            // an edit compiles once typing pauses this long
const TYPED_VALUE_PAUSE_MS = 600;     // typed sizes and rates apply once typing pauses this long

const $ = (id) => document.getElementById(id);

const state = {
  name: '',                 // the drawing's file name, '' before any
  bytes: null,              // the drawing as decoded last (Uint8Array)
  preset: 2,
  userWidth: 320,
  userHeight: 240,
  portrait: false,
  colour: 5,                // colour request: 1 Black/White, 3 2-bit Gray, 5 Full Color
  animationOn: true,
  frameRate: 0,             // requested; 0 stands for 12
  zoom: 2,
  // A reader who prefers reduced motion finds the drawing paused; Play starts it.
  paused: typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches,
  result: null,             // the last decode's geometry
  frames: 0,                // frames of the drawing shown
  frame: 0,                 // index of the frame shown
  screen: { width: 160, height: 120 },
  // The last drawing that decoded, as the page shows it: a failure shows it again.
  shown: null,              // { name, bytes, text, textName }
};

// ---- The worker ----------------------------------------------------------------------------

const workerUrl = URL.createObjectURL(new Blob([KOVA_WORKER_SOURCE], { type: 'text/javascript' }));

// One worker at a time. A request sent while the worker is still busy with an earlier one ends
// that worker and starts a fresh one, so that a slow decode never holds up a newer request.
const runner = {
  worker: null,
  busy: false,
  last: 0,
  start() {
    this.worker = new Worker(workerUrl);
    this.worker.onmessage = (event) => this.receive(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.stop();
      showMessage(`The decoder stopped: ${event.message || 'unknown error'}`);
    };
  },
  send(request) {
    if (!this.worker || this.busy) {
      if (this.worker) this.worker.terminate();
      this.start();
    }
    this.busy = true;
    this.request = request;
    request.id = ++this.last;
    request.settings = decodeSettings();
    setBusy(true);
    this.worker.postMessage(request);
    document.dispatchEvent(new CustomEvent('kova-request', { detail: { id: request.id } }));
  },
  receive(reply) {
    if (reply.id !== this.last) return;
    if (reply.kind === 'failed') {
      // A module that failed may be left broken: the next request gets a fresh one.
      this.stop();
    } else if (reply.done) {
      this.busy = false;
      setBusy(false);
    }
    handleReply(reply);
  },
  stop() {
    this.worker.terminate();
    this.worker = null;
    this.busy = false;
    setBusy(false);
  },
};

// What the page waits for before it sends a request: typed values and edits waiting for a pause
// in typing, by name, and a file being read.
const waiting = new Set();

let busyTimer = 0;
function setBusy(busy) {
  // Quick decodes never flash the indicator.
  clearTimeout(busyTimer);
  if (busy) busyTimer = setTimeout(() => { $('busy').hidden = false; }, 150);
  else $('busy').hidden = true;
  showState();
}

// The page is idle when it waits for nothing and the worker has answered the last request; the
// tests wait for this.
function showState() {
  document.body.dataset.state = runner.busy || waiting.size ? 'busy' : 'idle';
}

// Runs apply once typing in the control called name pauses for ms.
function afterTyping(name, ms, apply) {
  let timer = 0;
  return () => {
    clearTimeout(timer);
    waiting.add(name);
    showState();
    timer = setTimeout(() => {
      waiting.delete(name);
      apply();
      showState();
    }, ms);
  };
}

function decodeSettings() {
  const [width, height] = state.preset === USER_DEFINE
    ? [state.userWidth, state.userHeight] : PRESETS[state.preset];
  return {
    width, height, portrait: state.portrait, colour: state.colour,
    animationOn: state.animationOn, frameRate: state.frameRate,
  };
}

function handleReply(reply) {
  switch (reply.kind) {
    case 'text':
      setSource(reply.text);
      showEditorStatus(reply.warnings.length ? `Note: ${reply.warnings.join(' ')}` : '', false);
      break;
    case 'compiled':
      state.bytes = reply.bytes;
      markError(null);
      showEditorStatus('', false);
      showByteCount(reply.bytes.length);
      break;
    case 'error':
      if (runner.request.openedText) {
        // A text file that does not compile is refused as kova compile refuses it, and the page
        // shows the last drawing that decoded again.
        const e = reply.error;
        showMessage(`${runner.request.openedText}:${e.line ? `${e.line}:${e.column}: ` : ' '}${e.message}`);
        showLastDrawing();
      } else {
        markError(reply.error);
      }
      break;
    case 'screen':
      showFrames(null, reply);
      break;
    case 'decoded':
      showFrames(reply.result);
      state.shown = { name: state.name, bytes: state.bytes, text: source.value };
      break;
    case 'refused':
      showMessage(reply.message);
      showLastDrawing();
      break;
    case 'imported':
      setSource(reply.text);
      break;
    case 'importFailed':
      showMessage(`Cannot import ${state.importing}: ${reply.message}`);
      break;
    case 'failed':
      showMessage(`${state.name || 'The drawing'} could not be decoded: ${reply.message}`);
      // An edit that compiled but could not be decoded keeps its text for the next edit.
      showLastDrawing(runner.request.text === undefined || Boolean(runner.request.openedText));
      break;
    default:
      break;
  }
}

// ---- Opening drawings ----------------------------------------------------------------------

async function openFile(file) {
  hideMessage();
  if (!file) return;
  if (/\.svg$/i.test(file.name)) return importSvgFile(file);
  const isText = /\.kvt$/i.test(file.name);
  if (isText && file.size > TEXT_LIMIT) {
    // Refused before it is read, as kova compile refuses it: the page stays as it was.
    showMessage(`${file.name}: larger than the ${TEXT_LIMIT}-byte (1 MB) limit of a drawing text`);
    return;
  }
  if (!isText && file.size === 0) {
    // An empty file is no drawing: it would show as an empty white one without a word.
    showMessage(`Cannot open ${file.name}: the file is empty`);
    return;
  }
  if (!isText && file.size > FILE_LIMIT) {
    // Refused as the desktop viewer refuses it, in its words; the last drawing that decoded
    // stays on show, under its own name.
    runner.send({ tooLarge: file.name });
    return;
  }
  let data;
  waiting.add('file');
  showState();
  try {
    data = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    showMessage(`Cannot open ${file.name}: ${error.message}`);
    return;
  } finally {
    waiting.delete('file');
    showState();
  }
  if (isText) {
    openText(file.name.replace(/\.kvt$/i, '.kva'), new TextDecoder().decode(data), file.name);
  } else {
    openBytes(file.name, data);
  }
}

// ---- Importing SVG art -----------------------------------------------------------------------

// An SVG file is read by the browser's XML parser, which never fetches anything, and its elements
// go as a list to the import of kova import; the drawing text it makes opens in the editor.
const SVG_LIMIT = 16 * 1024 * 1024;
const SVG_NAMESPACE = 'http://www.w3.org/2000/svg';

// The elements in document order with their depths, walked without recursion so that no nesting
// can exhaust the stack; the import refuses trees deeper than its limit.
function svgElements(root) {
  const list = [];
  const stack = [[root, 1]];
  while (stack.length) {
    const [node, depth] = stack.pop();
    let text = '';
    const children = [];
    for (const child of node.childNodes) {
      if (child.nodeType === Node.ELEMENT_NODE) children.push(child);
      else if (child.nodeType === Node.TEXT_NODE || child.nodeType === Node.CDATA_SECTION_NODE) text += child.data;
    }
    const name = node.namespaceURI === SVG_NAMESPACE ? node.localName : node.nodeName;
    list.push([depth, name, Array.from(node.attributes, (a) => [a.name, a.value]), text]);
    for (let i = children.length - 1; i >= 0; i -= 1) stack.push([children[i], depth + 1]);
  }
  return list;
}

async function importSvgFile(file) {
  const refuse = (reason) => showMessage(`Cannot import ${file.name}: ${reason}`);
  if (file.size > SVG_LIMIT) return refuse('the file is larger than 16 MB');
  let text;
  // Reading the file is waited for, as for a drawing, so that the page is idle only once it has
  // shown what became of the file.
  waiting.add('file');
  showState();
  try {
    text = await file.text();
  } catch (error) {
    return refuse(error.message);
  } finally {
    waiting.delete('file');
    showState();
  }
  // The import refuses entity declarations too; the browser's parser must not see them first.
  if (text.includes('<!ENTITY')) return refuse('the document declares entities, which are never expanded or read');
  const document = new DOMParser().parseFromString(text, 'image/svg+xml');
  const fault = document.getElementsByTagName('parsererror')[0];
  if (fault) return refuse(`malformed XML: ${fault.textContent.trim().split('\n')[0]}`);
  state.importing = file.name;
  setName(file.name.replace(/\.svg$/i, '.kva'));
  markError(null);
  runner.send({ importSvg: { svg: text, elements: svgElements(document.documentElement), name: file.name } });
}

function openBytes(name, bytes) {
  setName(name);
  state.bytes = bytes;
  showByteCount(bytes.length);
  markError(null);
  runner.send({ bytes, decompile: true, name });
}

function openText(name, text, fileName) {
  setName(name);
  setSource(text);
  markError(null);
  runner.send({ text, openedText: fileName });
}

function setName(name) {
  state.name = name;
  $('file-name').textContent = name;
  state.frame = 0;
}

// After a failure: the last drawing that decoded, its name, size and (unless told otherwise) its
// text, or the empty page.
function showLastDrawing(restoreText = true) {
  const shown = state.shown;
  if (!shown) {
    setName('');
    $('file-name').textContent = 'No drawing open: drop a .kva file anywhere, or choose one';
    state.bytes = null;
    $('file-size').textContent = '0';
    clearFrames();
    showByteCount(0);
    return;
  }
  const frame = state.frame;
  setName(shown.name);
  state.frame = frame;
  state.bytes = shown.bytes;
  $('file-size').textContent = String(shown.bytes ? shown.bytes.length : 0);
  showByteCount(shown.bytes ? shown.bytes.length : 0);
  if (restoreText && source.value !== shown.text) {
    setSource(shown.text);
    markError(null);
    showEditorStatus('', false);
  }
}

function decodeAgain() {
  if (state.bytes) runner.send({ bytes: state.bytes });
  else runner.send({});
}

// ---- Showing frames ------------------------------------------------------------------------

// The player shows the target screen as a light grey rectangle with the frame centred on it and
// plays the frames; the page's transport drives it.
const player = $('screen');
player.toggleAttribute('paused', state.paused);
player.addEventListener('frame', (event) => {
  state.frame = event.detail.frame;
  showTransport();
});

// A decode's frames with nothing in them: the target screen alone.
function screenAlone(screen) {
  return { screen, drawing: { width: 0, height: 0 }, width: 0, height: 0, depth: 0, frameRate: 0,
    delay: 0, animated: false, frames: [] };
}

// Frames and geometry of a decode; with no result, the empty target screen of screenOnly.
function showFrames(result, screenOnly) {
  state.result = result;
  const frame = state.frame;
  if (result) {
    const decoded = kovaPlayer.decodedFrames(result);
    state.screen = decoded.screen;
    state.frames = decoded.frames.length;
    player.decoded = decoded;
    $('file-size').textContent = String(state.bytes ? state.bytes.length : 0);
    $('drawing-size').textContent = `${result.drawingWidth}*${result.drawingHeight}`;
    $('rate-in-effect').textContent = result.frameCount > 1
      ? `${result.frameRate} per sec, ${result.frameCount} frames` : 'still';
  } else {
    state.screen = { width: screenOnly.screenWidth, height: screenOnly.screenHeight };
    state.frames = 0;
    player.decoded = screenAlone(state.screen);
    $('drawing-size').textContent = 'N/A';
    $('rate-in-effect').textContent = '–';
  }
  $('screen-size').textContent = `${state.screen.width}*${state.screen.height}`;
  if (state.preset !== USER_DEFINE) {
    $('user-width').value = String(state.screen.width);
    $('user-height').value = String(state.screen.height);
  }
  // The frame shown stays where it was while the drawing has it.
  player.frame = frame < state.frames ? frame : 0;
  state.frame = player.frame;
  showTransport();
  document.dispatchEvent(new CustomEvent('kova-frames',
    { detail: { name: state.name, frames: state.frames } }));
}

function clearFrames() {
  state.result = null;
  state.frames = 0;
  state.frame = 0;
  player.decoded = screenAlone(state.screen);
  $('drawing-size').textContent = 'N/A';
  $('rate-in-effect').textContent = '–';
  showTransport();
}

// The counter, the play button and the zoom as they stand.
function showTransport() {
  player.dataset.frame = String(state.frame);
  player.dataset.frames = String(state.frames);
  const count = state.frames;
  $('frame-counter').textContent = `Frame ${count ? state.frame + 1 : 0} / ${count}`;
  // Assistive technology hears the frame only when the user stops on one, never while it plays.
  const announce = state.paused ? $('frame-counter').textContent : '';
  if ($('frame-announce').textContent !== announce) $('frame-announce').textContent = announce;
  const play = $('play');
  play.textContent = state.paused ? '▶︎' : '❚❚';
  play.setAttribute('aria-label', state.paused ? 'Play' : 'Pause');
  player.setAttribute('zoom', String(state.zoom));
  $('zoom').value = String(state.zoom);
  $('zoom-value').textContent = `${state.zoom}×`;
}

function setPaused(paused) {
  state.paused = paused;
  if (paused) player.pause();
  else player.play();
  showTransport();
}

function step(by) {
  if (!state.paused) setPaused(true);
  const count = state.frames;
  if (!count) return;
  player.frame = (state.frame + by + count) % count;
}

function setZoom(zoom) {
  state.zoom = Math.min(8, Math.max(1, zoom));
  showTransport();
}

// The frame shown, at the zoom shown, each drawing pixel a zoom x zoom block.
function downloadPng() {
  const canvas = player.shadowRoot.querySelector('canvas');
  const big = document.createElement('canvas');
  big.width = canvas.width * state.zoom;
  big.height = canvas.height * state.zoom;
  const g = big.getContext('2d');
  g.imageSmoothingEnabled = false;
  g.drawImage(canvas, 0, 0, big.width, big.height);
  const base = (state.name || 'drawing').replace(/\.[^.]*$/, '');
  big.toBlob((blob) => save(blob, `${base}-${String(state.frame).padStart(2, '0')}.png`), 'image/png');
}

function downloadKva() {
  if (!state.bytes) return;
  save(new Blob([state.bytes], { type: 'application/octet-stream' }), state.name || 'drawing.kva');
}

function save(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// ---- The editor ----------------------------------------------------------------------------

const source = $('source');

function setSource(text) {
  source.value = text;
  source.scrollTop = 0;
  updateGutter();
}

function updateGutter() {
  const lines = source.value.split('\n').length;
  const gutter = $('gutter');
  if (gutter.childElementCount !== lines) {
    const numbers = [];
    for (let i = 1; i <= lines; i++) numbers.push(`<div data-line="${i}">${i}</div>`);
    gutter.innerHTML = numbers.join('');
  }
  const error = Number(source.dataset.errorLine || 0);
  for (const line of gutter.children) line.classList.toggle('error', Number(line.dataset.line) === error);
  syncScroll();
}

function syncScroll() {
  $('gutter').style.transform = `translateY(${-source.scrollTop}px)`;
  const mark = $('line-mark');
  const line = Number(source.dataset.errorLine || 0);
  mark.hidden = !line;
  if (line) {
    const style = getComputedStyle(source);
    const lineHeight = parseFloat(style.lineHeight);
    mark.style.top = `${parseFloat(style.paddingTop) + (line - 1) * lineHeight - source.scrollTop}px`;
    mark.style.height = `${lineHeight}px`;
  }
}

function markError(error) {
  if (error) {
    const where = error.line ? `Line ${error.line}, column ${error.column}: ` : '';
    source.dataset.errorLine = String(error.line || 0);
    source.setAttribute('aria-invalid', 'true');
    showEditorStatus(`${where}${error.message}`, true);
    showByteCount(null);
  } else {
    delete source.dataset.errorLine;
    source.removeAttribute('aria-invalid');
  }
  updateGutter();
}

function showEditorStatus(text, isError) {
  const status = $('editor-status');
  status.textContent = text;
  status.classList.toggle('error', isError);
}

function showByteCount(count) {
  const element = $('byte-count');
  element.textContent = count === null ? `– / ${FILE_LIMIT} bytes` : `${count} / ${FILE_LIMIT} bytes`;
  element.classList.toggle('over', count !== null && count > FILE_LIMIT);
  $('download-kva').disabled = count === null || !state.bytes;
}

const compileAfterTyping = afterTyping('source', EDIT_PAUSE_MS, () => {
  if (!state.name) setName('drawing.kva');
  runner.send({ text: source.value });
});
source.addEventListener('input', () => {
  updateGutter();
  compileAfterTyping();
});
source.addEventListener('scroll', syncScroll);

// ---- Messages ------------------------------------------------------------------------------

function showMessage(text) {
  $('message-text').textContent = text;
  $('message').hidden = false;
}

function hideMessage() {
  $('message').hidden = true;
}

// ---- Controls ------------------------------------------------------------------------------

// A typed number as the desktop dialog reads it: leading spaces and a sign allowed, digits up
// to the first other character, no digits giving 0; sizes keep their low 16 bits.
function typedNumber(text) {
  const match = /^\s*([+-]?)(\d+)/.exec(text);
  if (!match) return 0;
  const value = Math.min(Number(match[2]), 0x7FFFFFFF);
  return match[1] === '-' ? -value : value;
}

function typedSize(text) {
  return typedNumber(text) & 0xFFFF;
}

function onRadio(name, apply) {
  for (const input of document.querySelectorAll(`input[name="${name}"]`)) {
    input.addEventListener('change', () => {
      if (!input.checked) return;
      apply(input.value);
      decodeAgain();
    });
  }
}

function onTyped(input, apply) {
  input.addEventListener('input', afterTyping(input.id, TYPED_VALUE_PAUSE_MS, () => {
    if (apply(input.value)) decodeAgain();
  }));
}

onRadio('preset', (value) => {
  state.preset = Number(value);
  const user = state.preset === USER_DEFINE;
  $('user-width').disabled = !user;
  $('user-height').disabled = !user;
  if (user) {
    state.userWidth = typedSize($('user-width').value) || state.userWidth;
    state.userHeight = typedSize($('user-height').value) || state.userHeight;
  }
});
onRadio('orientation', (value) => { state.portrait = value === 'portrait'; });
onRadio('colour', (value) => { state.colour = Number(value); });
onRadio('animation', (value) => { state.animationOn = value === 'on'; });

// A size that is 0 or not a number leaves the target as it was.
onTyped($('user-width'), (text) => {
  const value = typedSize(text);
  if (!value) return false;
  state.userWidth = value;
  return true;
});
onTyped($('user-height'), (text) => {
  const value = typedSize(text);
  if (!value) return false;
  state.userHeight = value;
  return true;
});
onTyped($('frame-rate'), (text) => {
  if (!/\d/.test(text)) return false;
  state.frameRate = typedNumber(text);
  return true;
});

$('open-file').addEventListener('click', () => $('file-input').click());
$('file-input').addEventListener('change', (event) => {
  openFile(event.target.files[0]);
  event.target.value = '';
});

const gallery = $('gallery');
for (const drawing of KOVA_GALLERY) {
  const option = document.createElement('option');
  option.value = drawing.name;
  option.textContent = drawing.name;
  option.title = drawing.caption;
  gallery.append(option);
}
gallery.addEventListener('change', () => {
  const drawing = KOVA_GALLERY.find((d) => d.name === gallery.value);
  if (!drawing) return;
  hideMessage();
  const bytes = Uint8Array.from(atob(drawing.bytes), (c) => c.charCodeAt(0));
  setName(`${drawing.name}.kva`);
  setSource(drawing.source);
  markError(null);
  showEditorStatus('', false);
  state.bytes = bytes;
  showByteCount(bytes.length);
  runner.send({ bytes });
});

$('play').addEventListener('click', () => setPaused(!state.paused));
$('step-back').addEventListener('click', () => step(-1));
$('step-forward').addEventListener('click', () => step(1));
$('zoom-in').addEventListener('click', () => setZoom(state.zoom + 1));
$('zoom-out').addEventListener('click', () => setZoom(state.zoom - 1));
$('zoom').addEventListener('input', (event) => setZoom(Number(event.target.value)));
$('download-png').addEventListener('click', downloadPng);
$('download-kva').addEventListener('click', downloadKva);
$('message-close').addEventListener('click', hideMessage);

document.addEventListener('keydown', (event) => {
  const target = event.target;
  if (event.key === 'Escape' && !$('message').hidden) {
    hideMessage();
    return;
  }
  // A form control that has the focus keeps its own keys: arrows move a radio or the slider,
  // Space presses a button or checks a radio.
  if (target.closest && target.closest('input, textarea, select, button')) return;
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  const keys = {
    ' ': () => setPaused(!state.paused),
    ArrowLeft: () => step(-1),
    ArrowRight: () => step(1),
    '+': () => setZoom(state.zoom + 1),
    '=': () => setZoom(state.zoom + 1),
    '-': () => setZoom(state.zoom - 1),
  };
  const action = keys[event.key];
  if (!action) return;
  event.preventDefault();
  action();
});

// Dropping a file anywhere on the page opens it.
let dragDepth = 0;
const hasFiles = (event) => Array.from(event.dataTransfer.types || []).includes('Files');
document.addEventListener('dragenter', (event) => {
  if (!hasFiles(event)) return;
  event.preventDefault();
  dragDepth += 1;
  $('drop-hint').hidden = false;
});
document.addEventListener('dragleave', () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (!dragDepth) $('drop-hint').hidden = true;
});
document.addEventListener('dragover', (event) => {
  if (!hasFiles(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragDepth = 0;
  $('drop-hint').hidden = true;
  const file = event.dataTransfer.files[0];
  if (file) openFile(file);
});

showByteCount(0);
updateGutter();
showTransport();
decodeAgain();
