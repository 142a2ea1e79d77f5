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

// The module's answers drawn by the cockpit's own renderer, built for the
// page (korvanel.js, the same C++ as panelhost's): the page hands over each
// answers message as it came; those that queued while one was drawn only
// turn the needles, the last is drawn.
let kv = null;
const answersQueue = [];
let pumping = false;
// The queue is worked through as a task after the messages already waiting
// (a channel's message, which a page in the background does not slow down
// as it does timers).
const later = new MessageChannel();
later.port1.onmessage = () => pump();

async function startAnswers({ renderer, gauges }) {
  try {
    if (typeof WebAssembly !== 'object') throw new Error('this browser runs no WebAssembly');
    importScripts(renderer);
    const dir = renderer.replace(/[^/]*$/, '');
    const M = await Korvanel({ locateFile: (f) => dir + f, print: () => {}, printErr: () => {} });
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
    const draw = answersQueue.length === 0 ? 1 : 0;
    const bytes = new Uint8Array(buf);
    const at = kv._malloc(bytes.length);
    kv.HEAPU8.set(bytes, at);
    const done = kv._kv_answers(at, bytes.length, draw);
    kv._free(at);
    if (!done) { postMessage({ drawn: frame, error: kv.UTF8ToString(kv._kv_message()) }); continue; }
    if (draw) {
      const w = kv._kv_width(), h = kv._kv_height(), px = kv._kv_pixels();
      if (full.width !== w || full.height !== h) { full.width = w; full.height = h; }
      fullCtx.putImageData(new ImageData(new Uint8ClampedArray(kv.HEAPU8.buffer, px, w * h * 4).slice(), w, h), 0, 0);
      if (screen) drawScreen();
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
