// The cockpit with nothing installed: the module, the host and the renderer
// run in this page (korvanel.js), playing a demo scenario or a scenario file
// the pilot picks, at the scenario's own frame rate, with a recorded flight
// under it if one is picked (as `panelhost run SCENARIO --flight FILE.csv`);
// a click on a gauge's mouse area goes to the module between frames, as in
// panelhost; with Sound on, the call-outs play as panelhost run --audio
// records them.
//
// ?scenario=NAME (a demo or a flight's scenario: 00-panel.json,
// flights/20-takeoff-climb.json), ?flight=NAME.csv, ?stop=N (pause after
// frame N), ?gauge=NAME (that gauge alone, held in the scenario's starting
// state for as long as the page is open: how the pilot's guide embeds it).
// window.siteStats tells a test what the page did; window.siteRecord plays
// a scenario to its end at full speed through the same drawing and hands
// back its trace, its pictures' digests and its sound's.
'use strict';

const $ = (id) => document.getElementById(id);
const stats = (window.siteStats = { ready: false, frames: 0, scenario: '', flight: '', ended: false, message: '',
                                    clicks: 0, audioFrames: 0 });
// The carried scenarios and flights, in the module's file system.
const DIRS = { demo: '/scenarios/demo', flights: '/scenarios/flights' };
// A gauge alone stays in its starting state this many frames (about 15 hours at 55 ms).
const HELD_FRAMES = 1000000;

// Each scenario plays in a module of its own, as each `panelhost run` loads
// the module afresh: the gauges keep what they learnt in memory of their own,
// and a second scenario in the same module would start from where the first
// left them.
function cockpitModule() {
  return Korvanel().then((m) => ({
    m,
    open: m.cwrap('kv_open', 'number', ['string', 'string']),
    message: m.cwrap('kv_message', 'string', []),
    warnings: m.cwrap('kv_warnings', 'string', []),
    step: m.cwrap('kv_step', 'number', []),
    lines: m.cwrap('kv_lines', 'string', []),
    frames: m.cwrap('kv_frames', 'number', []),
    frameMs: m.cwrap('kv_frame_ms', 'number', []),
    click: m.cwrap('kv_click', 'number', ['string', 'number', 'number', 'number', 'number']),
    width: m.cwrap('kv_width', 'number', []),
    height: m.cwrap('kv_height', 'number', []),
    draw: m.cwrap('kv_draw', 'number', ['number']),
    layout: m.cwrap('kv_layout', 'string', []),
    fly: m.cwrap('kv_fly', 'number', ['string']),
    audio: m.cwrap('kv_audio', 'number', []),
    audioFrames: m.cwrap('kv_audio_frames', 'number', []),
    close: m.cwrap('kv_close', null, []),
  }));
}

cockpitModule().then((first) => {
  // The module playing now (api.m its memory and files); the first one lists
  // the carried scenarios and flights and plays the first scenario.
  let api = first, spare = first;
  const m = first.m;
  const params = new URLSearchParams(location.search);
  const stopAt = Number(params.get('stop') || 0);
  const alone = params.get('gauge') || '';
  if (alone) document.body.classList.add('alone');
  const canvas = $('cockpit');
  const ctx = canvas.getContext('2d');
  const full = { w: first.width(), h: first.height() };
  // The part of the cockpit picture the canvas shows: all of it, or one gauge.
  let view = { x: 0, y: 0, w: full.w, h: full.h };
  let picture = null;
  let layout = [], playing = false, paused = false, due = 0;

  function setView(v) {
    view = v;
    canvas.width = v.w;
    canvas.height = v.h;
    picture = ctx.createImageData(v.w, v.h);
  }
  setView(view);

  function say(text, isError) {
    $('message').hidden = !text;
    $('message').textContent = text;
    if (isError) stats.message = text;
  }

  function draw() {
    const at = api.draw($('night').checked ? 1 : 0);
    if (at === 0) return;
    if (view.w === full.w) {
      picture.data.set(api.m.HEAPU8.subarray(at, at + picture.data.length));
    } else {
      for (let y = 0; y < view.h; y++) {
        const from = at + ((view.y + y) * full.w + view.x) * 4;
        picture.data.set(api.m.HEAPU8.subarray(from, from + view.w * 4), y * view.w * 4);
      }
    }
    ctx.putImageData(picture, 0, 0);
  }

  // The sound: what the device played since the last frame, handed on to
  // WebAudio when Sound is on (the pieces follow each other without a gap),
  // and to a recording when one is asked for.
  let audioCtx = null, audioAt = 0, audioTaken = null;
  function takeAudio() {
    const at = api.audio();
    if (at === 0) return;
    const n = api.audioFrames();
    const samples = new Int16Array(api.m.HEAPU8.buffer, at, n * 2);
    stats.audioFrames += n;
    if (audioTaken) audioTaken.push(samples.slice());
    if (!audioCtx || !$('sound').checked) return;
    const buffer = audioCtx.createBuffer(2, n, 44100);
    for (let c = 0; c < 2; c++) {
      const out = buffer.getChannelData(c);
      for (let i = 0; i < n; i++) out[i] = samples[i * 2 + c] / 32768;
    }
    const source = audioCtx.createBufferSource();
    source.buffer = buffer;
    source.connect(audioCtx.destination);
    audioAt = Math.max(audioAt, audioCtx.currentTime + 0.05);
    source.start(audioAt);
    audioAt += n / 44100;
  }
  $('sound').addEventListener('change', () => {
    if ($('sound').checked && !audioCtx) audioCtx = new AudioContext({ sampleRate: 44100 });
    if (audioCtx) ($('sound').checked ? audioCtx.resume() : audioCtx.suspend());
    audioAt = 0;
  });

  // Opens a scenario's text (`name` names it in messages) with, when
  // `flight` names one in the module's file system, a recorded flight under it.
  let opening = 0;   // the latest open asked for: an earlier one still starting gives way
  const picked = new Map();   // the pilot's own recordings: path -> bytes, given to every module
  async function open(text, name, flight) {
    playing = false;
    const mine = ++opening;
    const fresh = spare || await cockpitModule();
    spare = null;
    if (mine !== opening) return false;
    if (api !== fresh) api.close();   // the module's end routine; the page lets go of it
    api = fresh;
    for (const [path, bytes] of picked) {
      api.m.FS.mkdirTree(path.replace(/\/[^/]*$/, ''));
      api.m.FS.writeFile(path, bytes);
    }
    stats.ended = false;
    stats.frames = 0;
    stats.audioFrames = 0;
    stats.scenario = name;
    stats.flight = flight || '';
    if (alone) {
      try {
        const s = JSON.parse(text);
        s.steps = [{ frames: HELD_FRAMES }];
        text = JSON.stringify(s);
      } catch (e) {
        // panelhost run's own message follows
      }
    }
    if (api.open(text, name) !== 0 || (flight && api.fly(flight) !== 0)) {
      say(api.message(), true);
      $('status').textContent = `${name}: refused`;
      return false;
    }
    say(api.warnings(), false);
    stats.message = '';
    layout = JSON.parse(api.layout());
    if (alone) {
      const g = layout.find((x) => x.name === alone);
      if (!g) {
        say(`${alone}: no such gauge in ${name}; its gauges: ${layout.map((x) => x.name).join(', ')}`, true);
        return false;
      }
      setView({ x: g.x, y: g.y, w: g.w, h: g.h });
      $('status').textContent = `${alone}: live, click its areas`;
    } else {
      setView({ x: 0, y: 0, w: full.w, h: full.h });
      $('status').textContent = `${name}${flight ? ' flying ' + flight : ''}: playing`;
    }
    playing = true;
    due = performance.now();
    return true;
  }

  // One frame and what it shows and sounds; false once the scenario is over.
  function frame() {
    const r = api.step();
    takeAudio();
    if (r === 1) {
      stats.frames = api.frames();
      draw();
      return true;
    }
    playing = false;
    stats.ended = true;
    if (r < 0) say(api.message(), true);
    $('status').textContent = `${stats.scenario}: ${r < 0 ? 'failed' : 'ended'} after ${api.frames()} frames`;
    return false;
  }

  // One frame whenever the scenario's frame interval has passed; late
  // frames are not caught up on in a burst.
  function tick(now) {
    if (playing && !paused && now >= due && frame()) {
      if (stats.frames === stopAt) $('pause').click();
      due += api.frameMs();
      if (due < now) due = now + api.frameMs();   // a frame interval late: start the count again
    }
    requestAnimationFrame(tick);
  }

  // The gauge area under a point of the canvas: the last one listed lies on top.
  function areaAt(cx, cy) {
    const x = cx + view.x, y = cy + view.y;
    for (let i = layout.length - 1; i >= 0; i--) {
      const g = layout[i];
      for (let j = g.areas.length - 1; j >= 0; j--) {
        const a = g.areas[j];
        const ax = g.x + a.x, ay = g.y + a.y;
        if (x >= ax && x < ax + a.w && y >= ay && y < ay + a.h) return { gauge: g.name, area: a, x: x - ax, y: y - ay };
      }
    }
    return null;
  }
  const pointAt = (e) => {
    const r = canvas.getBoundingClientRect();
    return areaAt(Math.floor((e.clientX - r.left) * canvas.width / r.width),
                  Math.floor((e.clientY - r.top) * canvas.height / r.height));
  };

  canvas.addEventListener('mousedown', (e) => {
    if (!playing || e.button !== 0) return;
    const hit = pointAt(e);
    if (!hit) return;
    e.preventDefault();
    if (api.click(hit.gauge, hit.area.index, hit.x, hit.y, 0) !== 0) say(api.message(), true);
    else stats.clicks++;
  });
  canvas.addEventListener('mousemove', (e) => { canvas.style.cursor = pointAt(e) ? 'pointer' : 'default'; });

  // The pickers: the demo scenarios, then the flights' scenarios; the flights.
  for (const [kind, dir] of Object.entries(DIRS)) {
    for (const f of m.FS.readdir(dir).filter((f) => f.endsWith('.json')).sort()) {
      const o = document.createElement('option');
      o.value = `scenarios/${kind}/${f}`;
      o.textContent = kind === 'demo' ? f : `${f} (a recorded flight's)`;
      $('scenario').appendChild(o);
    }
  }
  for (const f of m.FS.readdir(DIRS.flights).filter((f) => f.endsWith('.csv')).sort()) {
    const o = document.createElement('option');
    o.value = `scenarios/flights/${f}`;
    o.textContent = f;
    $('flight').appendChild(o);
  }
  const read = (path) => m.FS.readFile(`/${path}`, { encoding: 'utf8' });
  const openPicked = () => open(read($('scenario').value), $('scenario').value, $('flight').value);
  // A flight's own scenario brings its flight along.
  $('scenario').addEventListener('change', () => {
    const partner = $('scenario').value.replace(/^scenarios\/flights\/(.*)\.json$/, 'scenarios/flights/$1.csv');
    $('flight').value = [...$('flight').options].some((o) => o.value === partner) ? partner : '';
    openPicked();
  });
  $('flight').addEventListener('change', openPicked);
  $('file').addEventListener('change', async () => {
    const f = $('file').files[0];
    if (f) open(await f.text(), f.name, $('flight').value);
  });
  $('flightfile').addEventListener('change', async () => {
    const f = $('flightfile').files[0];
    if (!f) return;
    picked.set(`/picked/${f.name}`, new Uint8Array(await f.arrayBuffer()));
    const o = document.createElement('option');
    o.value = `/picked/${f.name}`;
    o.textContent = `${f.name} (yours)`;
    $('flight').appendChild(o);
    $('flight').value = o.value;
    openPicked();
  });
  $('pause').addEventListener('click', () => {
    paused = !paused;
    due = performance.now();
    $('pause').textContent = paused ? 'Play' : 'Pause';
  });
  $('night').addEventListener('change', draw);

  // For a test: plays the picked scenario (and flight) from its start to its
  // end as fast as it runs, through the page's own drawing, and hands back
  // its trace as JSON Lines, the SHA-256 of the canvas (RGBA, read back) of
  // each frame asked for in `digestFrames` (all when null) and the SHA-256
  // of its sound (16-bit stereo samples, as run --audio's WAV holds them).
  window.siteRecord = async (digestFrames) => {
    const wanted = digestFrames ? new Set(digestFrames) : null;
    if (!(await open(read($('scenario').value), $('scenario').value, $('flight').value))) return { message: stats.message };
    playing = false;   // the page's clock stays out of it
    audioTaken = [];
    const hex = async (bytes) => [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
      .map((b) => b.toString(16).padStart(2, '0')).join('');
    let lines = '';
    const digests = {};
    const started = performance.now();
    for (;;) {
      const more = frame();
      lines += api.lines();
      if (!more) break;
      if (!wanted || wanted.has(stats.frames))
        digests[stats.frames] = await hex(ctx.getImageData(0, 0, canvas.width, canvas.height).data);
    }
    const total = audioTaken.reduce((n, a) => n + a.length, 0);
    const sound = new Int16Array(total);
    let at = 0;
    for (const a of audioTaken) sound.set(a, at), at += a.length;
    audioTaken = null;
    return { lines, digests, frames: api.frames(), audio: await hex(sound), audioFrames: total / 2,
             ms: performance.now() - started, message: stats.message };
  };
  window.siteOpen = open;   // for a test: open(text, name, flight)
  window.siteLayout = () => api.layout();
  // ?scenario=NAME: a demo's name, kind/NAME or the whole path.
  const wanted = params.get('scenario');
  if (wanted) {
    const path = [`scenarios/demo/${wanted}`, `scenarios/${wanted}`, wanted]
      .find((p) => [...$('scenario').options].some((o) => o.value === p));
    if (path) $('scenario').value = path;
    else say(`?scenario=${wanted}: no such scenario here; the page carries ` +
             [...$('scenario').options].map((o) => o.value).join(', '), true);
  }
  const flight = params.get('flight');
  if (flight) {
    const path = [`scenarios/flights/${flight}`, flight].find((p) => [...$('flight').options].some((o) => o.value === p));
    if (path) $('flight').value = path;
    else say(`?flight=${flight}: no such flight here; the page carries ` +
             [...$('flight').options].slice(1).map((o) => o.value).join(', '), true);
  }
  stats.ready = true;
  if (!stats.message) openPicked();
  requestAnimationFrame(tick);
}, (e) => {
  document.getElementById('status').textContent = 'The cockpit could not start: ' + e;
  window.siteStats.message = String(e);
});
