// The cockpit with nothing installed: the module, the host and the renderer
// run in this page (korvanel.js), playing a demo scenario or a scenario file
// the pilot picks, at the scenario's own frame rate; a click on a gauge's
// mouse area goes to the module between frames, as in panelhost.
// window.siteStats tells a test what the page did.
'use strict';

const $ = (id) => document.getElementById(id);
const stats = (window.siteStats = { ready: false, frames: 0, scenario: '', ended: false, message: '', clicks: 0 });

Korvanel().then((m) => {
  const api = {
    open: m.cwrap('kv_open', 'number', ['string', 'string']),
    message: m.cwrap('kv_message', 'string', []),
    warnings: m.cwrap('kv_warnings', 'string', []),
    step: m.cwrap('kv_step', 'number', []),
    frames: m.cwrap('kv_frames', 'number', []),
    frameMs: m.cwrap('kv_frame_ms', 'number', []),
    click: m.cwrap('kv_click', 'number', ['string', 'number', 'number', 'number', 'number']),
    width: m.cwrap('kv_width', 'number', []),
    height: m.cwrap('kv_height', 'number', []),
    draw: m.cwrap('kv_draw', 'number', ['number']),
    layout: m.cwrap('kv_layout', 'string', []),
  };
  const canvas = $('cockpit');
  canvas.width = api.width();
  canvas.height = api.height();
  const ctx = canvas.getContext('2d');
  const picture = ctx.createImageData(canvas.width, canvas.height);
  let layout = [], playing = false, paused = false, due = 0;
  // ?stop=N: pause after frame N (to look at one frame).
  const params = new URLSearchParams(location.search);
  const stopAt = Number(params.get('stop') || 0);

  function say(text, isError) {
    $('message').hidden = !text;
    $('message').textContent = text;
    if (isError) stats.message = text;
  }

  function draw() {
    const at = api.draw($('night').checked ? 1 : 0);
    if (at === 0) return;
    picture.data.set(m.HEAPU8.subarray(at, at + picture.data.length));
    ctx.putImageData(picture, 0, 0);
  }

  function open(text, name) {
    playing = false;
    stats.ended = false;
    stats.frames = 0;
    stats.scenario = name;
    if (api.open(text, name) !== 0) {
      say(api.message(), true);
      $('status').textContent = `${name}: refused`;
      return;
    }
    say(api.warnings(), false);
    stats.message = '';
    layout = JSON.parse(api.layout());
    playing = true;
    due = performance.now();
    $('status').textContent = `${name}: playing`;
  }

  // One frame whenever the scenario's frame interval has passed; late
  // frames are not caught up on in a burst.
  function tick(now) {
    if (playing && !paused && now >= due) {
      const r = api.step();
      if (r === 1) {
        stats.frames = api.frames();
        draw();
        if (stats.frames === stopAt) $('pause').click();
        due += api.frameMs();
        if (due < now) due = now + api.frameMs();   // a frame interval late: start the count again
      } else {
        playing = false;
        stats.ended = true;
        if (r < 0) say(api.message(), true);
        $('status').textContent = `${stats.scenario}: ${r < 0 ? 'failed' : 'ended'} after ${api.frames()} frames`;
      }
    }
    requestAnimationFrame(tick);
  }

  // The gauge area under a point of the picture: the last one listed lies on top.
  function areaAt(x, y) {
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

  canvas.addEventListener('mousedown', (e) => {
    if (!playing || e.button !== 0) return;
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    const y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    const hit = areaAt(x, y);
    if (!hit) return;
    e.preventDefault();
    if (api.click(hit.gauge, hit.area.index, hit.x, hit.y, 0) !== 0) say(api.message(), true);
    else stats.clicks++;
  });
  canvas.addEventListener('mousemove', (e) => {
    const r = canvas.getBoundingClientRect();
    const hit = areaAt(Math.floor((e.clientX - r.left) * canvas.width / r.width),
                       Math.floor((e.clientY - r.top) * canvas.height / r.height));
    canvas.style.cursor = hit ? 'pointer' : 'default';
  });

  const dir = '/scenarios/demo';
  for (const f of m.FS.readdir(dir).filter((f) => f.endsWith('.json')).sort()) {
    const o = document.createElement('option');
    o.value = o.textContent = f;
    $('scenario').appendChild(o);
  }
  const openDemo = () => open(m.FS.readFile(`${dir}/${$('scenario').value}`, { encoding: 'utf8' }),
                              `scenarios/demo/${$('scenario').value}`);
  $('scenario').addEventListener('change', openDemo);
  $('file').addEventListener('change', async () => {
    const f = $('file').files[0];
    if (f) open(await f.text(), f.name);
  });
  $('pause').addEventListener('click', () => {
    paused = !paused;
    due = performance.now();
    $('pause').textContent = paused ? 'Play' : 'Pause';
  });
  $('night').addEventListener('change', draw);
  window.siteOpen = open;   // for a test: open(text, name)
  window.siteLayout = api.layout;
  const wanted = params.get('scenario');
  if (wanted) $('scenario').value = wanted;
  stats.ready = true;
  openDemo();
  requestAnimationFrame(tick);
}, (e) => {
  document.getElementById('status').textContent = 'The cockpit could not start: ' + e;
  window.siteStats.message = String(e);
});
