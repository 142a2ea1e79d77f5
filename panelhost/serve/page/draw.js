// The cockpit drawn away from the page's main thread, from pictures or from
// the module's answers:
// a PNG decodes and draws in tens of milliseconds on a busy machine, and the
// page's clicks, their acknowledgements and the next picture's request must
// not queue behind it. The page hands over its canvas and each picture's
// bytes; this answers {drawn: FRAME} once the picture is on the canvas.
'use strict';

let view = null, viewCtx = null;   // the canvas the page shows
let full = null, fullCtx = null;   // the whole cockpit (the shown canvas itself unless a screen is shown)
let screen = null;                 // {w, h, pieces: [{sx, sy, w, h, x, y, k}]}: a screen shown alone, or null
let drawing = Promise.resolve();   // pictures are drawn in the order they came
let panel = null;                  // a named screen's painted panel (an ImageBitmap), or null
let lastDrawn = 0;                 // the frame of the last picture drawn

// A screen's gauges from the whole cockpit onto what is shown, on its panel.
function drawScreen() {
  if (panel) viewCtx.drawImage(panel, 0, 0);
  // A gauge k times its size: each of its pixels a block, as render draws it.
  viewCtx.imageSmoothingEnabled = false;
  for (const p of screen.pieces) viewCtx.drawImage(full, p.sx, p.sy, p.w, p.h, p.x, p.y, p.w * p.k, p.h * p.k);
}

function size(width, height, s) {
  screen = s;
  putWhole = true;   // a canvas sized again is blank: the renderer's whole picture goes on it
  if (screen) {
    view.width = screen.w;
    view.height = screen.h;
    viewCtx.fillStyle = '#16171a';   // the panel around the gauges
    viewCtx.fillRect(0, 0, screen.w, screen.h);
    full = new OffscreenCanvas(width, height);
    fullCtx = full.getContext('2d');
  } else {
    view.width = width;
    view.height = height;
    full = view;
    fullCtx = viewCtx;
  }
}

function picture({ buf, at, patches, frame }) {
  const decoded = patches.map(([x, y, , , len]) => {
    const blob = new Blob([new Uint8Array(buf, at, len)], { type: 'image/png' });
    at += len;
    return createImageBitmap(blob).then((b) => [x, y, b]);
  });
  drawing = drawing.then(() => Promise.all(decoded)).then((done) => {
    for (const [x, y, b] of done) { fullCtx.drawImage(b, x, y); b.close(); }
    if (screen) drawScreen();
    lastDrawn = frame;
    postMessage({ drawn: frame });
  }, (e) => postMessage({ drawn: frame, error: String(e) }));
}

// The module's answers drawn by the cockpit's own renderer, built light for
// the page (korvanel-view.js: the same C++ as panelhost's, without the art,
// which comes once as the server's bitmaps file): the page hands over each
// answers message as it came and each is drawn, only the rectangles the
// renderer drew again put on the canvas. A worker three messages behind (a
// page in the background, a machine too busy to draw them all) turns the
// needles through the older ones and draws the newest, so that a click's
// picture does not wait behind frames already past.
let kv = null;
const answersQueue = [];
let pumping = false;
const BEHIND_AT_MOST = 3;   // messages waiting: about a sixth of a second of frames
// The queue is worked through as a task after the messages already waiting
// (a channel's message, which a page in the background does not slow down
// as it does timers).
const later = new MessageChannel();
later.port1.onmessage = () => pump();
let putWhole = true;              // the canvas does not hold the renderer's picture: put all of it, not the changes
let input = { at: 0, size: 0 };   // the renderer's buffer the messages are copied into, grown when too small

async function startAnswers({ renderer, bitmaps, gauges }) {
  try {
    if (typeof WebAssembly !== 'object') throw new Error('this browser runs no WebAssembly');
    const art = fetch(bitmaps).then((r) => {
      if (!r.ok) throw new Error(`the module's bitmaps (${bitmaps}): HTTP ${r.status}`);
      return r.arrayBuffer();
    });
    importScripts(renderer);
    const dir = renderer.replace(/[^/]*$/, '');
    const M = await KorvanelView({ locateFile: (f) => dir + f, print: () => {}, printErr: () => {} });
    const file = new Uint8Array(await art);
    const at = M._malloc(file.length);
    M.HEAPU8.set(file, at);
    const taken = M._kv_bitmaps(at, file.length);
    M._free(at);
    if (!taken) throw new Error('the module\'s bitmaps: ' + M.UTF8ToString(M._kv_bitmaps_message()));
    const open = M.cwrap('kv_open', 'number', ['string', 'string']);
    // The server's gauges installed, no frame run: the answers come from the server.
    if (open(JSON.stringify({ gauges, steps: [{ frames: 1 }] }), 'live cockpit') !== 0)
      throw new Error(M.UTF8ToString(M._kv_message()));
    kv = M;
    postMessage({ answersReady: true });
    pump();
  } catch (e) {
    postMessage({ answersFailed: String((e && e.message) || e) });
  }
}

function pump() {
  pumping = false;
  if (!kv) return;
  while (answersQueue.length) {
    const { buf, frame } = answersQueue.shift();
    const draw = answersQueue.length < BEHIND_AT_MOST ? 1 : 0;
    if (buf.byteLength > input.size) {
      if (input.size) kv._free(input.at);
      input = { at: kv._malloc(buf.byteLength * 2), size: buf.byteLength * 2 };
    }
    kv.HEAPU8.set(new Uint8Array(buf), input.at);
    const done = kv._kv_answers(input.at, buf.byteLength, draw);
    if (!done) { postMessage({ drawn: frame, error: kv.UTF8ToString(kv._kv_message()) }); continue; }
    if (draw) {
      const w = kv._kv_width(), h = kv._kv_height(), px = kv._kv_pixels();
      if (full.width !== w || full.height !== h) { full.width = w; full.height = h; putWhole = true; }
      // The renderer's picture as it lies in its memory (no copy), of which
      // only the rectangles drawn again are put on the canvas.
      const image = new ImageData(new Uint8ClampedArray(kv.HEAPU8.buffer, px, w * h * 4), w, h);
      if (putWhole) {
        fullCtx.putImageData(image, 0, 0);
        putWhole = false;
      } else {
        const changed = kv._kv_changed() >> 2, heap = new Int32Array(kv.HEAPU8.buffer);
        for (let n = 0, count = heap[changed]; n < count; ++n) {
          const [x0, y0, x1, y1] = heap.subarray(changed + 1 + 4 * n, changed + 5 + 4 * n);
          fullCtx.putImageData(image, 0, 0, x0, y0, x1 - x0, y1 - y0);
        }
      }
      if (screen) drawScreen();
      lastDrawn = frame;
    }
    postMessage({ drawn: frame, skipped: !draw });
  }
}

onmessage = ({ data: m }) => {
  if (m.answersStart) {
    startAnswers(m.answersStart);
  } else if (m.answers) {
    answersQueue.push(m.answers);
    if (!pumping) { pumping = true; later.port2.postMessage(0); }
  } else if (m.canvas) {
    view = m.canvas;
    viewCtx = view.getContext('2d');
  } else if (m.size) {
    size(m.size.width, m.size.height, m.size.screen);
  } else if (m.panel) {
    drawing = drawing.then(() => {
      if (panel) panel.close();
      panel = m.panel;
      if (screen) drawScreen();
    });
  } else if (m.picture) {
    picture(m.picture);
  } else if (m.pixels) {
    // The shown pixels of a rectangle, after every picture given so far.
    const { id, x, y, w, h } = m.pixels;
    drawing = drawing.then(() => {
      const d = viewCtx.getImageData(x, y, w, h).data;
      postMessage({ pixels: id, data: d, frame: lastDrawn }, [d.buffer]);
    });
  }
};
