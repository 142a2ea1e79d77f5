// The live cockpit page: draws the pictures panelhost sends, sends what the
// user does, plays the call-outs. The wire messages are listed in docs/serve.md.
'use strict';

const token = new URLSearchParams(location.search).get('token');
const query = token ? '?token=' + encodeURIComponent(token) : '';
// A screen shown alone: one gauge (/gauge/NAME) or a named screen's gauges
// in their places (/screen/NAME), filling the window.
const oneGauge = location.pathname.startsWith('/gauge/') ? decodeURIComponent(location.pathname.slice(7)) : null;
const screenName = location.pathname.startsWith('/screen/') ? decodeURIComponent(location.pathname.slice(8)) : null;
const single = oneGauge || screenName;
// What the browser remembers for this screen (its brightness) is kept under
// its own name: the cockpit, gauge/NAME or screen/NAME.
const screenKey = oneGauge ? 'gauge/' + oneGauge : screenName ? 'screen/' + screenName : 'cockpit';
const $ = (id) => document.getElementById(id);

// What the page has seen, for people and for the browser checks.
// latencyParts: for each click, ms from sending it to its acknowledgement
// (applied, its frame named), to the picture of that frame arriving, to it
// drawn: where a click's wait for its picture goes.
const stats = { framesReceived: 0, framesShown: 0, framesMerged: 0, lastFrame: 0, lastClock: 0, bytes: 0, latencies: [],
                latencyParts: [],
                sounds: [], keyEvents: [], clicks: [], errors: [], state: null, hello: null };
window.panelStats = stats;

let hello = null;
let ws = null;
let seq = 0;
const sentAt = new Map();     // seq -> time sent
const waitingFrame = [];      // [frame, seq, time acknowledged] acknowledged, not yet shown
const view = $('cockpit');
// The pictures are decoded and drawn by a worker (draw.js) on the canvas the
// page shows, so that this thread is free for the pilot's clicks and the
// messages that answer them. The whole page has the patches drawn straight
// onto the cockpit it shows; one gauge alone has the whole cockpit kept aside
// and its own part of it shown.
const drawer = new Worker('/draw.js' + query);
{
  const canvas = view.transferControlToOffscreen();
  drawer.postMessage({ canvas }, [canvas]);
}
const drawnWaiting = new Map();   // frame -> [header, time arrived]: handed to the drawer, not drawn yet
const pixelsWaiting = new Map();  // request -> resolve
let pixelsAsked = 0;
drawer.onmessage = ({ data: m }) => {
  if (m.pixels) {
    pixelsWaiting.get(m.pixels)(m.data, m.frame);
    pixelsWaiting.delete(m.pixels);
    return;
  }
  if (m.answersReady) { stats.wire = 'answers'; log('drawing the module\'s answers with the page\'s own renderer'); return; }
  if (m.answersFailed) return fallBack('the WebAssembly renderer did not start: ' + m.answersFailed);
  const waiting = drawnWaiting.get(m.drawn);
  if (!waiting) return;   // sent on a socket since closed
  const [header, arrived] = waiting;
  drawnWaiting.delete(m.drawn);
  if (m.error) log('picture: ' + m.error, 'error');
  else if (!m.skipped) showFrame(header, arrived);
  shown(m.drawn);
};

// How the cockpit comes: the module's answers, drawn here by the cockpit's
// own renderer in WebAssembly (wire protocol 2), when the browser runs
// WebAssembly; pictures (protocol 1) when it does not, when the renderer
// does not start, and with ?wire=pictures.
const wireAsked = new URLSearchParams(location.search).get('wire');
let wire = wireAsked === 'pictures' ? 'pictures' : typeof WebAssembly === 'object' ? 'answers' : 'pictures';
stats.wire = wire === 'answers' ? 'starting' : 'pictures';
if (wire === 'pictures' && wireAsked !== 'pictures') {
  // Said on the page, once the page's parts are there.
  stats.wireNote = 'this browser runs no WebAssembly';
  queueMicrotask(() => {
    $('wire-note').textContent = stats.wireNote + '; showing pictures instead.';
    $('wire-note').hidden = false;
    log(stats.wireNote + '; showing pictures instead', 'error');
  });
}

// The answers cannot be drawn here: said on the page, and the pictures asked for instead.
function fallBack(why) {
  log(why + '; showing pictures instead', 'error');
  $('wire-note').textContent = why + '; showing pictures instead.';
  $('wire-note').hidden = false;
  stats.wire = 'pictures';
  stats.wireNote = why;
  wire = 'pictures';
  if (ws) { ws.onclose = null; ws.close(); }
  drawnWaiting.clear();
  connect();
}
// The shown canvas's pixels x, y, w, h (RGBA), once every picture that has
// arrived is drawn: for the browser checks, which cannot read a canvas the
// worker draws on.
window.panelPixels = (x, y, w, h) => new Promise((resolve) => {
  const id = ++pixelsAsked;
  pixelsWaiting.set(id, resolve);
  drawer.postMessage({ pixels: { id, x, y, w, h } });
});
// The same with the frame whose picture they are and what fed that frame
// (its "source": the flight time shown), for the checks that compare the
// screens with the pictures `run` draws of the same flight.
window.panelPixelsOfFrame = (x, y, w, h) => new Promise((resolve) => {
  const id = ++pixelsAsked;
  pixelsWaiting.set(id, (data, frame) => resolve({ data, frame, source: sourceOfFrame.get(frame) || null }));
  drawer.postMessage({ pixels: { id, x, y, w, h } });
});

function send(obj) {
  if (!ws || ws.readyState !== WebSocket.OPEN) return -1;
  obj.seq = ++seq;
  sentAt.set(obj.seq, performance.now());
  ws.send(JSON.stringify(obj));
  return obj.seq;
}
window.panelSend = send;   // for the browser checks: a message as the page's own controls send it

// What the page's text shows (the log's new lines, the variables' values,
// the frame and clock) is put on the page at most four times a second, as
// fast as anyone reads it: each change lays out and paints the page again,
// and done for every picture it kept this thread from the clicks and their
// answers. The pictures themselves are drawn for every frame.
const TEXT_EVERY_MS = 250;
const later = { lines: [], vars: new Map(), status: null, due: false, last: 0 };

function showText() {
  later.due = false;
  later.last = performance.now();
  if (folding.last && folding.last.dirty) {
    folding.last.dirty = false;
    folding.last.li.textContent = foldedText(folding.last);
  }
  if (later.lines.length) {
    const ol = $('log');
    const add = document.createDocumentFragment();
    for (const li of later.lines.splice(0, later.lines.length).slice(-500)) add.appendChild(li);
    ol.appendChild(add);
    while (ol.children.length > 500) ol.removeChild(ol.firstChild);
    ol.scrollTop = ol.scrollHeight;
  }
  for (const [id, v] of later.vars) {
    const cell = varCells.get(id);
    if (cell && document.activeElement !== cell[1]) cell[1].value = valueText(v);
  }
  later.vars.clear();
  if (later.status !== null) $('status').textContent = later.status;
  later.status = null;
}

function showLater() {
  if (later.due) return;
  later.due = true;
  setTimeout(showText, Math.max(0, later.last + TEXT_EVERY_MS - performance.now()));
}

// A line said again and again (a call-out every frame while its warning
// holds, a knob held) is folded into the line before: one line with the
// frames it spans and a count, "frames 120-239: pullup volume 85 playing ×120".
// Only lines that follow each other are folded: a line between them ends the run.
const folding = { last: null };   // {key, li, text, frame, first, count, dirty}

function foldedText(f) {
  const where = f.frame === null ? '' : f.count > 1 ? `frames ${f.first}-${f.frame}: ` : `frame ${f.frame}: `;
  return where + f.text + (f.count > 1 ? ` ×${f.count}` : '');
}

// `frame`: the frame the line belongs to (shown before it), or null.
function log(text, cls, frame = null) {
  const key = (cls || '') + '\n' + text;
  const f = folding.last;
  if (f && f.key === key && (f.frame === null) === (frame === null)) {
    f.count++;
    f.frame = frame;
    f.dirty = true;
    showLater();
    return;
  }
  const li = document.createElement('li');
  if (cls) li.className = cls;
  folding.last = { key, li, text, frame, first: frame, count: 1, dirty: false };
  li.textContent = foldedText(folding.last);
  later.lines.push(li);
  showLater();
}

// ---- the picture

function gaugeOf(name) { return hello.gauges.find((g) => g.name === name); }

// The scale a picture of w x h is shown at in a space of room x roomH CSS
// pixels: whole device pixels when a whole scale fills nearly as much of the
// space (every gauge pixel square and sharp, drawn as a block), the exact fit
// drawn smoothly otherwise (a whole scale would leave too much black).
const WHOLE_AT_LEAST = 0.85;   // of the exact fit
function scaleFor(fit) {
  const dpr = devicePixelRatio || 1;
  const whole = Math.floor(fit * dpr);
  if (whole >= 1 && whole / (fit * dpr) >= WHOLE_AT_LEAST) return { k: whole / dpr, crisp: true };
  return { k: fit, crisp: false };
}

// What is shown ({x, y, w, h} of the cockpit) and how it fills the stage:
// the one-gauge screen fills its window; the cockpit page fits the window,
// its width, its height, or is drawn 1:1 (the Fit control).
let shownPart = null;
const layoutShown = { k: 1, crisp: true, fit: 'window', w: 0, h: 0 };
window.panelLayout = layoutShown;   // for the browser checks
function layout() {
  if (!shownPart) return;
  const stage = $('stage');
  const fit = single ? 'window' : $('fit').value;
  const { w, h } = shownPart;
  // Room for the picture: the stage, less a scroll bar that fitting one side
  // would bring (the other side then scrolls).
  const bar = 16;
  const roomW = stage.clientWidth, roomH = stage.clientHeight;
  const exact = fit === 'width' ? (roomW - (roomW / w * h > roomH ? bar : 0)) / w
              : fit === 'height' ? (roomH - (roomH / h * w > roomW ? bar : 0)) / h
              : fit === 'actual' ? 1 : Math.min(roomW / w, roomH / h);
  const { k, crisp } = fit === 'actual' ? { k: 1, crisp: true } : scaleFor(Math.max(exact, 0.05));
  const panel = $('panel');
  panel.style.width = w * k + 'px';
  panel.style.height = h * k + 'px';
  panel.classList.toggle('crisp', crisp);
  $('areas').style.transform = `scale(${k})`;
  Object.assign(layoutShown, { k, crisp, fit, w: w * k, h: h * k });
}
new ResizeObserver(layout).observe($('stage'));
$('fit').addEventListener('change', () => { localStorage.setItem('korvanel.fit', $('fit').value); layout(); });
{
  const fit = localStorage.getItem('korvanel.fit');
  if (fit && [...$('fit').options].some((o) => o.value === fit)) $('fit').value = fit;
}

// Full screen: a double click beside the gauges (on them it would be two
// clicks on a knob) or the key Z, again to leave it.
function fullScreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else (single ? document.documentElement : $('stage')).requestFullscreen().catch((e) => log('full screen: ' + e, 'error'));
}
$('stage').addEventListener('dblclick', (e) => { if (!e.target.closest('.area')) fullScreen(); });

// The hello of the answers names the layout's file (the gauges, their areas,
// the screens, the variables, the call-outs: what does not change while the
// server runs) instead of carrying it; the browser keeps the file, and this
// page keeps what it fetched for a reconnection. The frames that come
// meanwhile wait for it, as do any that come before the hello itself (the
// server's frames and its texts reach a socket by ways of their own).
const layouts = new Map();   // address -> the layout's promise
const early = [];            // frames of this socket that came before its hello and layout
let greeted = false;         // this socket's hello is in, its layout laid out
function greet(h) {
  setup(h);
  greeted = true;
  for (const buf of early.splice(0)) onPicture(buf);
}
function onHello(h) {
  if (h.gauges || !h.layout) { greet(h); return; }
  const socket = ws;
  if (!layouts.has(h.layout))
    layouts.set(h.layout, fetch(h.layout + query).then((r) => {
      if (!r.ok) throw new Error(`the cockpit's layout (${h.layout}): HTTP ${r.status}`);
      return r.json();
    }));
  layouts.get(h.layout).then((layout) => {
    if (ws !== socket) return;   // that socket is gone; its successor has its own hello
    greet(Object.assign({}, layout, h));
  }, (e) => { layouts.delete(h.layout); early.length = 0; log(String(e.message || e), 'error'); ws.close(); });
}

let rendererStarted = false;
function setup(h) {
  panelNight = null;
  hello = h;
  stats.hello = h;
  if (h.protocol === 2 && !rendererStarted) {
    // The page's renderer, loaded once: a reconnection keeps it.
    if (!h.answers.renderer) return fallBack(h.answers.renderer_missing);
    rendererStarted = true;
    drawer.postMessage({ answersStart: { renderer: h.answers.renderer + query, bitmaps: h.answers.bitmaps_file + query,
                                         gauges: h.answers.gauges } });
  }
  const areas = $('areas');
  areas.textContent = '';
  if (single) {
    document.body.classList.add('single');
    // Each piece: a gauge's rectangle in the cockpit's picture (sx, sy) and
    // where it is shown on the screen (x, y).
    let screen;
    if (oneGauge) {
      const g = gaugeOf(oneGauge);
      screen = { w: g.w, h: g.h, pieces: [{ gauge: g, sx: g.x, sy: g.y, w: g.w, h: g.h, x: 0, y: 0, k: 1 }] };
    } else {
      const s = h.screens.find((c) => c.name === screenName);
      const pieces = s.gauges.map((p) => [p, gaugeOf(p.name)]).filter(([, g]) => g)
        .map(([p, g]) => ({ gauge: g, sx: g.x, sy: g.y, w: g.w, h: g.h, x: p.x, y: p.y, k: p.scale || 1 }));
      screen = { w: s.width, h: s.height, pieces, panel: s.panel };
    }
    drawer.postMessage({ size: { width: h.width, height: h.height,
                                 screen: { w: screen.w, h: screen.h, pieces: screen.pieces.map(({ gauge, ...r }) => r) } } });
    shownScreen = screen;
    areas.style.width = screen.w + 'px';
    areas.style.height = screen.h + 'px';
    for (const p of screen.pieces) addAreas(p.gauge, p.x, p.y, p.k);
    shownPart = { x: 0, y: 0, w: screen.w, h: screen.h };
  } else {
    drawer.postMessage({ size: { width: h.width, height: h.height, screen: null } });
    areas.style.width = h.width + 'px';
    areas.style.height = h.height + 'px';
    for (const g of h.gauges) addAreas(g, g.x, g.y);
    buildVars(h.vars);
    shownPart = { x: 0, y: 0, w: h.width, h: h.height };
  }
  layout();
  if (h.state) showState(h.state);
  // The flying controls exist only for a flight: without one there is
  // nothing for them to move.
  $('flying').hidden = !h.flight;
  // A source that cannot answer the cockpit: the panel is read-only for it.
  $('source').hidden = !h.read_only;
  $('source').textContent = h.read_only ? 'Read-only: ' + h.read_only : '';
  layout();
  for (const id of ['pause', 'advance', 'speed']) $(id).disabled = !!(h.flight || h.real_clock);
  showRestart(h);
}

function showFrame(header, arrived) {
  if (connection.lostAt !== null) connectionBack();
  stats.framesShown++;
  stats.framesMerged += header.frame - header.from;   // run, not shown alone: held in this picture
  stats.lastFrame = header.frame;
  stats.lastClock = header.clock_ms;
  const now = performance.now();
  while (waitingFrame.length && waitingFrame[0][0] <= header.frame) {
    const [, s, acked] = waitingFrame.shift();
    if (sentAt.has(s)) {
      const sent = sentAt.get(s);
      stats.latencies.push(now - sent);
      stats.latencyParts.push({ ack: acked - sent, arrived: arrived - sent, shown: now - sent });
      sentAt.delete(s);
    }
  }
  later.status = `frame ${header.frame}  clock ${header.clock_ms} ms`;
  showLater();
}

// An answers message (wire protocol 2): its frame, clock and events are
// read here, its elements' answers by the drawer's renderer.
function onAnswers(buf) {
  const arrived = performance.now();
  stats.framesReceived++;
  stats.bytes += buf.byteLength;
  const dv = new DataView(buf);
  const n = dv.getUint32(10, true);
  const header = Object.assign({ key_events: [], sounds: [], clicks: [], vars: {} },
    n ? JSON.parse(new TextDecoder().decode(new Uint8Array(buf, 14, n))) : {});
  header.frame = dv.getUint32(2, true);
  header.from = header.frame;
  header.clock_ms = dv.getUint32(6, true);
  header.full = (dv.getUint8(1) & 1) !== 0;
  drawnWaiting.set(header.frame, [header, arrived]);
  showSource(header);
  drawer.postMessage({ answers: { buf, frame: header.frame } }, [buf]);
  onEvents(header);
}

function onPicture(buf) {
  if (wire === 'answers') return onAnswers(buf);
  const arrived = performance.now();
  stats.framesReceived++;
  stats.bytes += buf.byteLength;
  const dv = new DataView(buf);
  const n = dv.getUint32(0, true);
  const header = JSON.parse(new TextDecoder().decode(new Uint8Array(buf, 4, n)));
  drawnWaiting.set(header.frame, [header, arrived]);
  showSource(header);
  drawer.postMessage({ picture: { buf, at: 4 + n, patches: header.patches, frame: header.frame } }, [buf]);
  onEvents(header);
}

// What fed each picture (docs/serve.md, the picture's "source"): the last
// few kept by frame for the checks; a stream that has gone quiet is said
// over the gauges, on every screen, with since when, as each picture comes.
const sourceOfFrame = new Map();
const QUIET_SAID_AFTER_MS = 3000;   // FlightGear drawing in software sends every 1 to 2 s
function showSource(header) {
  if (!header.source) return;
  sourceOfFrame.set(header.frame, header.source);
  if (sourceOfFrame.size > 400) sourceOfFrame.delete(sourceOfFrame.keys().next().value);
  stats.source = header.source;
  const st = header.source.stream;
  let text = '';
  if (st && !st.heard) text = 'No data from FlightGear yet: waiting for its stream';
  else if (st && st.quiet_ms >= QUIET_SAID_AFTER_MS) {
    const since = new Date(st.last_unix_ms).toLocaleTimeString([], { hour12: false });
    text = `No data from FlightGear since ${since} (for ${Math.floor(st.quiet_ms / 1000)} s): showing its last sample`;
  }
  const quiet = $('quiet');
  if (quiet.textContent !== text) quiet.textContent = text;
  quiet.hidden = !text;
}

// Drawn: panelhost sends the next picture, holding whatever changed since,
// only now; a page that draws slowly skips pictures instead of falling behind.
function shown(frame) {
  if (wire === 'pictures' && ws && ws.readyState === WebSocket.OPEN) ws.send(JSON.stringify({ shown: frame }));
}

// ---- mouse areas

// A gauge's areas with its top left at (ox, oy), k times its size.
function addAreas(g, ox, oy, k = 1) {
  for (const a of g.areas) {
    const d = document.createElement('div');
    d.className = 'area';
    d.dataset.gauge = g.name;
    d.dataset.area = a.index;
    d.title = `${g.name} area ${a.index}` + (a.key_event ? ` (event ${a.key_event})` : '') + (a.repeat ? ', repeats while held' : '');
    Object.assign(d.style, { left: ox + a.x * k + 'px', top: oy + a.y * k + 'px', width: a.w * k + 'px', height: a.h * k + 'px',
                             cursor: a.cursor });
    d.addEventListener('pointerdown', (e) => pressArea(e, d, g, a));
    $('areas').appendChild(d);
  }
}

// A mouse button or a finger on an area. A tap or a click clicks once; held
// on an area that repeats it is one "press", repeated by the frames until it
// is let go, lifted or moved off the area. Pointer events carry mouse, pen and
// touch alike, and taking the press (preventDefault) stops the browser from
// sending the mouse events it would make of a touch, so nothing clicks twice;
// the areas take no scrolling or zooming gestures (style.css: touch-action).
// One press at a time: the server holds one button for each viewer.
const held = { pointer: null, up: null, area: null };

function pressArea(e, d, g, a) {
  if (!e.isPrimary || e.button !== 0 || held.pointer !== null) return;
  e.preventDefault();
  const r = d.getBoundingClientRect();
  const x = Math.min(a.w - 1, Math.max(0, Math.floor((e.clientX - r.left) * a.w / r.width)));
  const y = Math.min(a.h - 1, Math.max(0, Math.floor((e.clientY - r.top) * a.h / r.height)));
  const click = { gauge: g.name, area: a.index, x, y };
  if (!a.repeat) { send({ step: { click } }); return; }
  // A touch is captured by the area it began on, which would keep the
  // press on while the finger slides away: let go of the capture, so that
  // leaving the area lets go of the press, as for the mouse.
  if (d.hasPointerCapture(e.pointerId)) d.releasePointerCapture(e.pointerId);
  send({ press: click });
  held.pointer = e.pointerId;
  held.area = d;
  held.up = (u) => {
    if (u.pointerId !== held.pointer) return;
    letGo();
    send({ release: true });
  };
  for (const t of ['pointerup', 'pointercancel']) addEventListener(t, held.up);
  d.addEventListener('pointerleave', held.up);
}

// Forgets the press (sent its release, or lost with the connection).
function letGo() {
  if (held.pointer === null) return;
  for (const t of ['pointerup', 'pointercancel']) removeEventListener(t, held.up);
  held.area.removeEventListener('pointerleave', held.up);
  Object.assign(held, { pointer: null, up: null, area: null });
}

// ---- variables

const varCells = new Map();   // id -> [row, input]

function valueText(v) {
  if (v === null || v === undefined) return '';
  if (typeof v === 'object') return 'bits' in v ? '0x' + Number(v.bits).toString(16) : v.text;
  return String(v);
}

function parseValue(carry, text) {
  const t = text.trim();
  if (carry === 'bits') return { bits: /^0x/i.test(t) ? t : Number(t) };
  if (carry === 'text') return { text };
  if (t === 'NaN' || t === 'Infinity' || t === '-Infinity') return t;
  return Number(t);
}

function buildVars(vars) {
  const body = document.querySelector('#vars tbody');
  body.textContent = '';   // a hello again after reconnecting
  varCells.clear();
  for (const v of vars) {
    const tr = document.createElement('tr');
    for (const t of [v.id, v.name, v.unit, v.carry]) {
      const td = document.createElement('td');
      td.textContent = t;
      tr.appendChild(td);
    }
    const td = document.createElement('td');
    const input = document.createElement('input');
    input.dataset.id = v.id;
    input.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter') return;
      const value = parseValue(v.carry, input.value);
      if (typeof value === 'number' && Number.isNaN(value)) { log(`${v.id}: '${input.value}' is not a number`, 'error'); return; }
      send({ step: { vars: { [v.id]: value } } });
      input.blur();
    });
    td.appendChild(input);
    tr.appendChild(td);
    tr.dataset.search = `${v.id} ${v.name} ${v.unit}`.toLowerCase();
    tr.title = `${v.id} ${v.name} (${v.unit})`;
    body.appendChild(tr);
    varCells.set(v.id, [tr, input]);
  }
  $('search').oninput = () => {
    const q = $('search').value.toLowerCase();
    for (const [, [tr]] of varCells) tr.style.display = tr.dataset.search.includes(q) ? '' : 'none';
  };
}

// ---- events, sound

function onEvents(h) {
  for (const [id, v] of Object.entries(h.vars || {})) later.vars.set(id, v);
  showLater();
  // where: the click that said it, or '' for the frame itself.
  const report = (where, keys, sounds) => {
    for (const k of keys) { stats.keyEvents.push(k); log(`${where}key event ${k.id} = ${k.value}`, null, h.frame); }
    for (const s of sounds) { stats.sounds.push(s); log(`${where}${s.sound} volume ${s.volume}${s.loop ? ' loop' : ''} ${s.result}`, 'sound', h.frame); play(s); }
  };
  for (const c of h.clicks) {
    const [what, where] = Object.entries(c).find(([k]) => k === 'click' || k === 'hold');
    stats.clicks.push({ what, gauge: where.gauge, area: where.area, x: where.x, y: where.y });
    report(`${what} ${where.gauge} ${where.area}: `, c.key_events, c.sounds);
  }
  report('', h.key_events, h.sounds);
}

// The host's mixer: a request on a sound still playing lets it play on (a
// loop request makes it loop); on a finished one it starts from the
// beginning; a volume outside -10000..0 hundredths of a decibel is refused
// and the sound keeps the last volume it was given (full at first).
const mixer = { ctx: null, buffers: new Map(), voices: new Map() };
window.panelMixer = mixer;

async function enableSound() {
  if (mixer.ctx) return;
  mixer.ctx = new AudioContext();
  $('sound').classList.add('on');
  $('sound').textContent = 'Sound on';
  for (const name of hello.sounds) {
    const r = await fetch(`/sound/${name}.wav${query}`);
    if (r.ok) mixer.buffers.set(name, await mixer.ctx.decodeAudioData(await r.arrayBuffer()));
  }
}

function play(s) {
  let voice = mixer.voices.get(s.sound);
  if (!voice) { voice = { volume: 0, source: null, playing: false, starts: 0 }; mixer.voices.set(s.sound, voice); }
  if (s.volume >= -10000 && s.volume <= 0) voice.volume = s.volume;
  if (!mixer.ctx || !mixer.buffers.has(s.sound)) return;
  if (s.result === 'playing' && voice.playing) {
    if (s.loop) voice.source.loop = true;
    return;
  }
  if (s.result !== 'started') return;
  const src = mixer.ctx.createBufferSource();
  src.buffer = mixer.buffers.get(s.sound);
  src.loop = !!s.loop;
  const gain = mixer.ctx.createGain();
  gain.gain.value = Math.pow(10, voice.volume / 2000);
  src.connect(gain).connect(mixer.ctx.destination);
  src.onended = () => { if (voice.source === src) voice.playing = false; };
  voice.source = src;
  voice.playing = true;
  voice.starts++;
  src.start();
}

// ---- controls

// A named screen's painted panel, by day or at night as the cockpit is: the
// worker draws the gauges on it.
let shownScreen = null, panelNight = null;
function showPanel(night) {
  if (!shownScreen || !shownScreen.panel || panelNight === night) return;
  panelNight = night;
  fetch(shownScreen.panel[night ? 'night' : 'day']).then((r) => r.blob()).then(createImageBitmap)
    .then((b) => drawer.postMessage({ panel: b }, [b]))
    .catch((e) => log('the screen\'s panel: ' + e, 'error'));
}

function showState(s) {
  stats.state = s;
  showPanel(!!s.night);
  $('pause').textContent = s.paused ? 'Resume' : 'Pause';
  $('pause').classList.toggle('on', s.paused);
  $('speed').value = String(s.speed);
  $('night').checked = s.night;
  $('title').textContent = 'KORVANEL cockpit' + (hello && hello.scenario ? ` — ${hello.scenario} (${s.scenario})` : '');
}

function download(name, text, type) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([text], { type }));
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
}

// Restart: offered when the panel's source can start again (a scenario, a
// recording, a JSBSim flight); greyed, saying why, when it cannot.
function showRestart(h) {
  const b = $('restart');
  b.disabled = !!h.cannot_restart;
  b.title = h.cannot_restart || 'the scenario and the flight from their beginning';
}
$('restart').addEventListener('click', () => send({ restart: true }));
$('pause').addEventListener('click', () => send({ pause: !(stats.state && stats.state.paused) }));
$('advance').addEventListener('click', () => send({ advance: 1 }));
$('speed').addEventListener('change', () => send({ speed: Number($('speed').value) }));
$('night').addEventListener('change', () => send({ night: $('night').checked }));
$('outline').addEventListener('change', () => document.body.classList.toggle('outline', $('outline').checked));
$('sound').addEventListener('click', enableSound);
$('record').addEventListener('click', async () => {
  // The scenario and the trace's length at one moment; the trace itself,
  // however long, goes from the server straight to the file.
  const r = await fetch('/record' + query);
  if (!r.ok) { log('record: ' + (await r.text()), 'error'); return; }
  const rec = await r.json();
  download('session.json', rec.scenario, 'application/json');
  const a = document.createElement('a');
  a.href = `/record/trace?bytes=${rec.trace_bytes}${token ? '&token=' + encodeURIComponent(token) : ''}`;
  a.download = 'session.jsonl';
  document.body.appendChild(a);
  a.click();
  a.remove();
  log(`recorded: ${rec.trace_bytes} bytes of trace`);
});

// ---- flying: the pilot's hands on the flight

function fly(what) { return send({ fly: what }); }

function setLever(id, value) {
  const input = $(id);
  input.value = String(value);
  const v = Number(input.value);   // kept within the range and its steps
  $(id + '-value').textContent = v.toFixed(2);
  fly({ [id]: v });
}

$('pitch').addEventListener('input', () => setLever('pitch', $('pitch').value));
$('power').addEventListener('input', () => setLever('power', $('power').value));
$('gear').addEventListener('click', () => fly({ gear: 'toggle' }));
$('flaps-up').addEventListener('click', () => fly({ flaps: -1 }));
$('flaps-down').addEventListener('click', () => fly({ flaps: 1 }));

// Keys, while no field takes the typing: W/S the yoke a step nose up or
// down, X centres it; Q/A power a step up or down; G the gear; F/V flaps.
const STEP = 0.05;
addEventListener('keydown', (e) => {
  const t = e.target;
  const typing = t && (t.tagName === 'INPUT' && t.type !== 'range' && t.type !== 'checkbox' || t.tagName === 'SELECT' || t.tagName === 'TEXTAREA');
  if (!typing && !e.ctrlKey && !e.metaKey && !e.altKey && e.key.toLowerCase() === 'z') { fullScreen(); e.preventDefault(); return; }
  if (!hello || !hello.flight || e.ctrlKey || e.metaKey || e.altKey) return;
  if (typing) return;
  const k = e.key.toLowerCase();
  const lever = (id, d) => setLever(id, Number($(id).value) + d);
  if (k === 'w') lever('pitch', STEP);
  else if (k === 's') lever('pitch', -STEP);
  else if (k === 'x') setLever('pitch', 0);
  else if (k === 'q') lever('power', STEP);
  else if (k === 'a') lever('power', -STEP);
  else if (k === 'g') fly({ gear: 'toggle' });
  else if (k === 'f') fly({ flaps: 1 });
  else if (k === 'v') fly({ flaps: -1 });
  else return;
  e.preventDefault();
});

// ---- the connection: lost, stale, back

// A screen whose server went away (restarted, the network gone) keeps its
// last picture greyed, says since when, and tries again, each time waiting
// longer (up to RETRY_MOST_MS) so that many screens do not hammer a server
// that is starting. The hello of the new connection redraws it whole.
const RETRY_FIRST_MS = 500, RETRY_MOST_MS = 8000;
const connection = { lostAt: null, tries: 0, retryMs: RETRY_FIRST_MS, timer: null, losses: 0 };
window.panelConnection = connection;

function clockText(d) {
  return [d.getHours(), d.getMinutes(), d.getSeconds()].map((n) => String(n).padStart(2, '0')).join(':');
}

function connectionLost() {
  if (connection.lostAt === null) {
    connection.lostAt = new Date();
    connection.losses++;
    letGo();
    sentAt.clear();
    waitingFrame.length = 0;
  }
  const wait = connection.retryMs;
  connection.retryMs = Math.min(RETRY_MOST_MS, connection.retryMs * 2);
  const note = `no connection since ${clockText(connection.lostAt)}, reconnecting` +
               (connection.tries > 1 ? ` (try ${connection.tries}, next in ${Math.round(wait / 100) / 10} s)` : '');
  $('stale').textContent = note;
  $('stale').hidden = false;
  document.body.classList.add('stale');
  later.status = 'no connection; reconnecting';
  showLater();
  applyLook();
  clearTimeout(connection.timer);
  connection.timer = setTimeout(connect, wait);
}

// The first picture after the hello is on the screen: it is whole again.
function connectionBack() {
  log(`connection back after ${Math.round((Date.now() - connection.lostAt) / 1000)} s (lost at ${clockText(connection.lostAt)})`);
  connection.lostAt = null;
  connection.tries = 0;
  connection.retryMs = RETRY_FIRST_MS;
  $('stale').hidden = true;
  document.body.classList.remove('stale');
  applyLook();
}

// ---- brightness: the panel-lights rheostat of this screen

// The displays dimmed, not the page's controls nor the areas' outlines; the
// lowest setting still shows the gauges, so that a dimmed screen is found
// again. Remembered by the browser for this screen alone.
const BRIGHTNESS_KEY = 'korvanel.brightness.' + screenKey;
const look = { brightness: 1 };

function setBrightness(b, remember) {
  const input = $('brightness');
  input.value = String(b);
  look.brightness = Number(input.value);   // kept within the range and its steps
  $('brightness-value').textContent = Math.round(look.brightness * 100) + ' %';
  if (remember) localStorage.setItem(BRIGHTNESS_KEY, String(look.brightness));
  applyLook();
}

// The canvas's filter: the brightness, greyed and darker while the screen
// is stale. At full brightness no filter at all: the pixels are the
// renderer's own.
function applyLook() {
  const f = [];
  if (look.brightness < 1) f.push(`brightness(${look.brightness})`);
  if (connection.lostAt !== null) f.push('grayscale(1) brightness(0.5)');
  view.style.filter = f.join(' ');
  window.panelLook = { brightness: look.brightness, filter: view.style.filter, stale: connection.lostAt !== null };
}

$('brightness').addEventListener('input', () => setBrightness($('brightness').value, true));
{
  const b = Number(localStorage.getItem(BRIGHTNESS_KEY));
  setBrightness(b > 0 ? b : 1, false);
}
// A screen alone has no bar: its rheostat floats in a corner, shown for a
// few seconds whenever the pointer moves or a finger touches the screen.
const DIMMER_SHOWN_MS = 4000;
if (single) {
  document.body.appendChild($('dimmer'));
  $('dimmer').classList.add('floating');
  let hide = null;
  const wake = () => {
    $('dimmer').classList.add('shown');
    clearTimeout(hide);
    hide = setTimeout(() => { if (!$('dimmer').matches(':hover, :focus-within')) $('dimmer').classList.remove('shown'); }, DIMMER_SHOWN_MS);
  };
  for (const t of ['pointermove', 'pointerdown']) addEventListener(t, wake, { passive: true });
}

// ---- the socket

function connect() {
  connection.tries++;
  greeted = false;
  early.length = 0;
  const protocol = wire === 'answers' ? (query ? '&' : '?') + 'protocol=2' : '';
  ws = new WebSocket(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/ws${query}${protocol}`);
  ws.binaryType = 'arraybuffer';
  ws.onmessage = (e) => {
    if (typeof e.data !== 'string') {
      if (greeted) onPicture(e.data);
      else early.push(e.data);
      return;
    }
    const m = JSON.parse(e.data);
    if (m.type === 'hello') onHello(m);
    else if (m.type === 'state') showState(m);
    else if (m.type === 'ack') waitingFrame.push([m.frame, m.seq, performance.now()]);
    else if (m.type === 'error' || m.type === 'warning') { stats.errors.push(m); log(`${m.type}: ${m.message}`, 'error'); sentAt.delete(m.seq); }
  };
  ws.onclose = () => {
    // Pictures handed to the drawer are not answered on a new socket.
    drawnWaiting.clear();
    early.length = 0;
    greeted = false;
    connectionLost();
  };
}
connect();
