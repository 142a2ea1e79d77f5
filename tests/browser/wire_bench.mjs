// The two wires of panelhost serve measured side by side: the pictures
// (protocol 1) and the module's answers (protocol 2). scripts/bench/serve.sh
// starts the server (a flight, or the idle panel) and passes its URL and PID:
//   node --experimental-websocket wire_bench.mjs URL PID SECONDS PROTOCOL WHAT
// WHAT, comma-separated:
//   viewers=1/20/200  that many browser-less viewers, one count after another:
//                     bytes a message (median, p95), the first messages of a
//                     viewer (hello and first frame), frames received per
//                     frame run, server CPU a frame;
//   chromium=20       that many pages in Debian's chromium (the page's default
//                     for protocol 2, ?wire=pictures for 1): frames shown per frame received and per
//                     frame run, server CPU a frame, click to picture of the
//                     first page (HDG knob clicks, drawn);
//   clicks=20         that many browser-less viewers, the first clicking the
//                     HDG knob: click to the arrival of the first frame its
//                     acknowledgement names (the frame carrying its effect),
//                     and to the acknowledgement itself.
// Prints one JSON object. A viewer that is dropped or sent an error fails the run.
import { readFileSync } from 'node:fs';

const [url, pid, seconds, protocolArg, what] = process.argv.slice(2);
const protocol = Number(protocolArg);
if (!url || !pid || !(Number(seconds) > 0) || ![1, 2].includes(protocol) || !what) {
  console.error('usage: node --experimental-websocket wire_bench.mjs URL PID SECONDS 1|2 viewers=1/20/200,chromium=20,clicks=20');
  process.exit(2);
}
const span = Number(seconds) * 1000;
const TICK_MS = 10;   // USER_HZ 100
const ticks = () => {
  const f = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(f[11]) + Number(f[12]);   // utime + stime, clock ticks: the server alone, not its JSBSim
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const sorted = (a) => [...a].sort((x, y) => x - y);
const pct = (a, p) => { const s = sorted(a); return s.length ? s[Math.min(s.length - 1, Math.floor(s.length * p))] : null; };
const median = (a) => pct(a, 0.5);
const round = (x, d = 3) => (x === null || !Number.isFinite(x) ? x : Math.round(x * 10 ** d) / 10 ** d);
const join = (u, q) => u + (u.includes('?') ? '&' : '?') + q;
const wsUrl = (() => {
  const u = url.replace(/^http/, 'ws').replace(/\/(\?.*)?$/, '/ws$1');
  return protocol === 2 ? join(u, 'protocol=2') : u;
})();

// Waits for `ok()` up to `ms`, failing the run with `why` after.
async function until(ok, ms, why) {
  const end = Date.now() + ms;
  while (!ok()) {
    if (Date.now() > end) { console.error(`wire bench: ${why} within ${ms / 1000} s`); process.exit(1); }
    await sleep(50);
  }
}

// The frame a binary message is of: protocol 2's u32 at byte 2; a picture's
// JSON header after its u32 length (with `from`, the first frame it holds).
function frameOf(buf) {
  const dv = new DataView(buf);
  if (protocol === 2) { const f = dv.getUint32(2, true); return { frame: f, from: f }; }
  const h = JSON.parse(new TextDecoder().decode(new Uint8Array(buf, 4, dv.getUint32(0, true))));
  return { frame: h.frame, from: h.from ?? h.frame };
}

// A browser-less viewer: reads every message; on the pictures answers each
// as shown, as the page does once it has drawn it.
function viewer(clicking = false) {
  const v = { frames: 0, bytes: 0, sizes: [], first: null, helloBytes: 0, lastFrame: 0, errors: [], closed: false,
              arrivals: new Map(), acks: new Map(), sent: new Map(), latencies: [], ackLatencies: [], seq: 0,
              hello: null };
  const ws = new WebSocket(wsUrl);
  ws.binaryType = 'arraybuffer';
  ws.onmessage = (e) => {
    const now = performance.now();
    if (typeof e.data === 'string') {
      const m = JSON.parse(e.data);
      if (m.type === 'hello') { v.helloBytes = Buffer.byteLength(e.data); v.hello = m; }
      if (m.type === 'error') v.errors.push(m.message);
      if (m.type === 'ack' && v.sent.has(m.seq)) {
        v.acks.set(m.seq, m.frame);
        v.ackLatencies.push(now - v.sent.get(m.seq));
      }
      return;
    }
    const { frame } = frameOf(e.data);
    if (v.first === null) v.first = e.data.byteLength;
    v.frames++;
    v.bytes += e.data.byteLength;
    if (v.measuring) v.sizes.push(e.data.byteLength);
    v.lastFrame = frame;
    if (clicking) v.arrivals.set(frame, now);
    if (protocol === 1) ws.send(JSON.stringify({ shown: frame }));
  };
  ws.onclose = () => { v.closed = true; };
  v.ws = ws;
  v.click = () => {
    if (ws.readyState !== 1) return;
    const seq = ++v.seq;
    v.sent.set(seq, performance.now());
    ws.send(JSON.stringify({ seq, step: { click: { gauge: 'AP2', area: 2 } } }));
  };
  // Click to the arrival of the first frame at or after the one its
  // acknowledgement names: the frame whose answers carry the click.
  v.settle = () => {
    for (const [seq, frame] of v.acks) {
      const at = [...v.arrivals].filter(([f]) => f >= frame).map(([, t]) => t);
      if (!at.length) continue;
      v.latencies.push(Math.min(...at) - v.sent.get(seq));
      v.acks.delete(seq);
      v.sent.delete(seq);
    }
  };
  return v;
}

async function viewers(n, clicks) {
  const vs = Array.from({ length: n }, (_, i) => viewer(clicks && i === 0));
  await until(() => vs.every((v) => v.frames >= 3 || v.closed), 30000, `${n} viewers did not each receive 3 frames`);
  await sleep(1000);
  const before = vs.map((v) => ({ frames: v.frames, bytes: v.bytes, last: v.lastFrame }));
  for (const v of vs) v.measuring = true;
  const c0 = ticks();
  const t0 = Date.now();
  let clicked = 0;
  while (Date.now() - t0 < span) {
    if (clicks) { vs[0].click(); clicked++; }
    await sleep(clicks ? 450 : 100);
    if (clicks) vs[0].settle();
  }
  const c1 = ticks();
  for (const v of vs) v.measuring = false;
  if (clicks) { await until(() => (vs[0].settle(), vs[0].acks.size === 0 && vs[0].sent.size <= 1), 5000, 'the clicks were not all answered'); }
  const got = vs.map((v, i) => ({ frames: v.frames - before[i].frames, bytes: v.bytes - before[i].bytes,
                                  run: v.lastFrame - before[i].last }));
  const run = Math.max(...got.map((g) => g.run));
  const errors = vs.flatMap((v) => v.errors);
  const dropped = vs.filter((v) => v.closed).length;
  for (const v of vs) v.ws.close();
  if (errors.length || dropped) { console.error(`wire bench: ${dropped} viewer(s) dropped, errors: ${errors.slice(0, 3).join('; ')}`); process.exit(1); }
  const sizes = vs.flatMap((v) => v.sizes);
  const out = {
    viewers: n,
    frames_run: run,
    run_per_s: round(run / Number(seconds), 2),
    bytes_a_message_median: median(sizes),
    bytes_a_message_p95: pct(sizes, 0.95),
    bytes_a_frame_run_per_viewer: Math.round(median(got.map((g) => g.bytes / Math.max(run, 1)))),
    first_messages_bytes: median(vs.map((v) => v.helloBytes + v.first)),   // hello and first frame
    hello_bytes: median(vs.map((v) => v.helloBytes)),
    frames_received_per_frame_run_min: round(Math.min(...got.map((g) => g.frames / Math.max(run, 1)))),
    frames_received_per_frame_run_median: round(median(got.map((g) => g.frames / Math.max(run, 1)))),
    server_cpu_ms_per_frame: round(((c1 - c0) * TICK_MS) / Math.max(run, 1)),
  };
  if (clicks) {
    const l = vs[0].latencies;
    Object.assign(out, { clicks: clicked, clicks_answered: l.length,
                         click_to_frame_ms_median: round(median(l), 1), click_to_frame_ms_p95: round(pct(l, 0.95), 1),
                         click_to_frame_ms_max: round(Math.max(...l), 1),
                         click_to_ack_ms_median: round(median(vs[0].ackLatencies), 1) });
  }
  await sleep(1500);   // the server sees them go before the next count comes
  return out;
}

async function pages(n) {
  const { chromium } = await import('playwright-core');
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const address = protocol === 2 ? url : join(url, 'wire=pictures');
    const ps = [];
    for (let i = 0; i < n; ++i) {
      // The bench reads its figures in the page, which the content security policy forbids (no eval).
      const page = await browser.newPage({ bypassCSP: true, viewport: { width: 1900, height: 1400 } });
      await page.goto(address);
      ps.push(page);
    }
    const want = protocol === 2 ? 'answers' : 'pictures';
    for (const [i, p] of ps.entries()) {
      await p.waitForFunction(() => window.panelStats.framesShown > 5, null, { timeout: 120000 });
      const wire = await p.evaluate(() => window.panelStats.wire);
      if (wire !== want) { console.error(`wire bench: page ${i} shows ${wire}, not ${want}`); process.exit(1); }
    }
    const stats = () => Promise.all(ps.map((p) => p.evaluate(() => ({ ...window.panelStats, hello: null, state: null }))));
    const s0 = await stats();
    const c0 = ticks();
    const t0 = Date.now();
    let clicks = 0, unclickable = null;
    while (Date.now() - t0 < span) {
      if (!unclickable) {
        // A page whose HDG knob is not there (not laid out in time) is still
        // measured for its frames; the figures say the clicks are missing.
        try {
          await ps[0].locator('.area[data-gauge="AP2"][data-area="2"]').click({ timeout: 3000 });
          clicks++;
        } catch (e) {
          unclickable = e.message.split('\n')[0];
        }
      }
      await sleep(450);
    }
    const c1 = ticks();
    await sleep(300);
    const s1 = await stats();
    const got = s1.map((s, i) => ({ shown: s.framesShown - s0[i].framesShown, received: s.framesReceived - s0[i].framesReceived,
                                    run: s.lastFrame - s0[i].lastFrame, bytes: s.bytes - s0[i].bytes }));
    const run = Math.max(...got.map((g) => g.run));
    const l = s1[0].latencies.slice(s0[0].latencies.length);
    return {
      pages: n,
      frames_run: run,
      shown_per_received_min: round(Math.min(...got.map((g) => g.shown / Math.max(g.received, 1)))),
      shown_per_frame_run_min: round(Math.min(...got.map((g) => g.shown / Math.max(run, 1)))),
      shown_per_frame_run_median: round(median(got.map((g) => g.shown / Math.max(run, 1)))),
      bytes_a_frame_run_per_page: Math.round(median(got.map((g) => g.bytes / Math.max(run, 1)))),
      server_cpu_ms_per_frame: round(((c1 - c0) * TICK_MS) / Math.max(run, 1)),
      clicks,
      ...(unclickable ? { clicks_missing: unclickable } : {}),
      click_to_picture_ms_median: round(median(l), 1),
      click_to_picture_ms_p95: round(pct(l, 0.95), 1),
    };
  } finally {
    await browser.close();
  }
}

const result = { protocol, seconds: Number(seconds) };
for (const part of what.split(',')) {
  const [name, arg] = part.split('=');
  if (name === 'viewers') {
    result.viewers = [];
    for (const n of arg.split('/').map(Number)) result.viewers.push(await viewers(n, false));
  } else if (name === 'chromium') {
    result.chromium = await pages(Number(arg));
  } else if (name === 'clicks') {
    result.clicks = await viewers(Number(arg), true);
  } else {
    console.error(`wire bench: no measurement '${name}' (viewers=, chromium=, clicks=)`);
    process.exit(2);
  }
}
if (protocol === 2) {
  // The renderer a page loads once, with the module's bitmaps inside.
  const v = viewer();
  await until(() => v.hello !== null || v.closed, 10000, 'no hello');
  v.ws.close();
  const r = v.hello.answers?.renderer;
  const base = new URL(url);
  const bytesAt = async (at) => {
    const got = await fetch(new URL(at + base.search, base));
    return { at, bytes: (await got.arrayBuffer()).byteLength, cache: got.headers.get('cache-control') };
  };
  // The files a page fetches once and keeps: the renderer, the module's
  // bitmaps, the layout.
  if (r) {
    result.renderer = { js: await bytesAt(r), wasm: await bytesAt(r.replace(/\.js$/, '.wasm')),
                        bitmaps: await bytesAt(v.hello.answers.bitmaps_file) };
  } else {
    result.renderer = { missing: v.hello.answers?.renderer_missing };
  }
  if (v.hello.layout) result.layout = await bytesAt(v.hello.layout);
}
console.log(JSON.stringify(result, null, 1));
process.exit(0);
