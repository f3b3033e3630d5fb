// The page's worker: every compile, decompile and decode runs here, off the page's thread, so that
// no drawing can freeze the page. The page ends a worker that is still busy when a newer request
// comes and starts a fresh one. The module's factory and code and the engine (engine.js) are
// defined above this script in the same worker source.
'use strict';

const ready = kovaEngine();

// SVG art through the import of kova import: the text and the list of its elements, as the page
// read them with the browser's parser (each element's fields ended by U+001F, each element by
// U+001E, as kova_import_svg reads them).
function importSvg(calls, art) {
  const list = art.elements.map((e) => `${e.flat(2).join('\x1f')}\x1f`).join('\x1e');
  const at = calls.withText(art.svg, (svgAt) => calls.withText(list,
    (listAt) => calls.withText(art.name, (nameAt) => calls.kova._kova_import_svg(svgAt, listAt, nameAt))));
  const text = calls.kova.UTF8ToString(at);
  const rest = calls.secondText(at, text);
  if (!text) return { error: rest };
  return { text, report: rest.split('\n').filter((line) => line) };
}

// A request names its id and settings and one of: text (compile it, then decode the bytes),
// bytes with decompile set (show their text, then decode them), bytes alone (decode them),
// tooLarge (the name of a file refused for its size), or nothing (only the target screen). Every
// reply carries the id; the last one has done set.
onmessage = async (event) => {
  const calls = await ready;
  const request = event.data;
  const reply = (message, transfer) => postMessage({ id: request.id, ...message }, transfer || []);
  try {
    if (request.tooLarge !== undefined) {
      return reply({ kind: 'refused', message: calls.tooLarge(request.tooLarge), done: true });
    }
    if (request.importSvg !== undefined) {
      const imported = importSvg(calls, request.importSvg);
      if (imported.error) return reply({ kind: 'importFailed', message: imported.error, done: true });
      reply({ kind: 'imported', text: imported.text, report: imported.report });
      request.text = imported.text;
    }
    let bytes = request.bytes;
    if (request.text !== undefined) {
      const compiled = calls.compile(request.text);
      if (compiled.error) return reply({ kind: 'error', error: compiled.error, done: true });
      bytes = compiled.bytes;
      reply({ kind: 'compiled', bytes });
    } else if (bytes && request.decompile) {
      reply({ kind: 'text', ...calls.decompile(bytes, request.name) });
    }
    if (!bytes) return reply({ kind: 'screen', ...calls.screen(request.settings), done: true });
    const result = calls.decode(bytes, request.settings);
    if (result.status !== 0) {
      const reason = result.status === 1 ? 'it is over the 1024-byte limit of a drawing'
        : 'there is not enough memory for its frames';
      return reply({ kind: 'failed', message: reason, done: true });
    }
    reply({ kind: 'decoded', result, done: true }, [result.pixels, result.dirty]);
  } catch (error) {
    reply({ kind: 'failed', message: String(error && error.message || error), done: true });
  }
};
