// Measures panelhost serve (scripts/bench/serve.sh starts it and passes its
// URL and process id):
//   node --experimental-websocket serve_bench.mjs URL PID SECONDS VIEWERS
// 1. one viewer, the real page in chromium: frames shown against frames run,
//    click-to-picture latency (HDG knob clicks, each changes the picture),
//    bytes per frame, server CPU per frame;
// 2. VIEWERS viewers at once (plain WebSocket clients that read every
//    message and answer each picture as drawn, as the page does), the same
//    figures per viewer;
// Prints one JSON object. With PAGE_DIR set, the browser is given that
// directory's app.js, draw.js and style.css instead of the ones panelhost
// carries (the same server, another version of the page: for comparing them).
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';

const [url, pid, seconds, viewers] = process.argv.slice(2);
const span = Number(seconds) * 1000;
const ticks = () => {
  const f = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(f[11]) + Number(f[12]);   // utime + stime, clock ticks
};
const TICK_MS = 10;   // USER_HZ 100
const rss = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s.length ? s[Math.floor(s.length / 2)] : null; };
const pct = (a, p) => { const s = [...a].sort((x, y) => x - y); return s.length ? s[Math.min(s.length - 1, Math.floor(s.length * p))] : null; };

const result = { seconds: Number(seconds) };

// 1. The page in chromium.
{
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  // The bench reads its figures in the page, which the content security policy forbids (no eval).
  const page = await browser.newPage({ bypassCSP: true, viewport: { width: 1900, height: 1400 } });
  if (process.env.PAGE_DIR) {
    for (const [file, type] of [['app.js', 'text/javascript'], ['draw.js', 'text/javascript'], ['style.css', 'text/css']])
      await page.route(`**/${file}`, (r) => r.fulfill({ path: `${process.env.PAGE_DIR}/${file}`, contentType: type }));
    result.page_dir = process.env.PAGE_DIR;
  }
  await page.goto(url);
  await page.waitForFunction(() => window.panelStats.framesShown > 5);
  // The page's CPU time (its main thread, and the whole renderer with the
  // drawing worker), which the machine's load does not change.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const cpu = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const s0 = await page.evaluate(() => ({ ...window.panelStats, hello: null }));
  const p0 = await cpu();
  const c0 = ticks();
  const t0 = Date.now();
  let clicks = 0;
  while (Date.now() - t0 < span) {
    await page.locator('.area[data-gauge="AP2"][data-area="2"]').click();
    clicks++;
    await sleep(450);
  }
  await sleep(300);
  const s1 = await page.evaluate(() => ({ ...window.panelStats, hello: null }));
  const p1 = await cpu();
  const c1 = ticks();
  const shown = s1.framesShown - s0.framesShown;
  const run = s1.lastFrame - s0.lastFrame;
  result.one_viewer = {
    frames_run: run,
    frames_shown: s1.framesShown - s0.framesShown,
    frames_merged: s1.framesMerged - s0.framesMerged,   // run, held in a later picture
    frames_received: s1.framesReceived - s0.framesReceived,
    shown_per_s: (s1.framesShown - s0.framesShown) / (Number(seconds)),
    run_per_s: run / Number(seconds),
    bytes_per_frame: (s1.bytes - s0.bytes) / (s1.framesReceived - s0.framesReceived),
    clicks,
    click_to_picture_ms_median: median(s1.latencies),
    click_to_picture_ms_p95: pct(s1.latencies, 0.95),
    click_to_picture_ms_max: Math.max(...s1.latencies),
    // Where the median click's time goes: to its acknowledgement (applied,
    // before its frame), to its frame's picture arriving, to it drawn.
    click_to_ack_ms_median: median((s1.latencyParts || []).map((p) => p.ack)),
    click_to_picture_arrived_ms_median: median((s1.latencyParts || []).map((p) => p.arrived)),
    server_cpu_ms_per_frame: ((c1 - c0) * TICK_MS) / run,
    page_main_thread_cpu_ms_per_picture: ((p1.ThreadTime - p0.ThreadTime) * 1000) / shown,
    page_renderer_cpu_ms_per_picture: ((p1.ProcessTime - p0.ProcessTime) * 1000) / shown,
  };
  await browser.close();
}

// 2. Many viewers.
{
  const n = Number(viewers);
  const wsUrl = url.replace(/^http/, 'ws').replace(/\/(\?.*)?$/, '/ws$1');
  const counts = Array.from({ length: n }, () => ({ frames: 0, bytes: 0, first: 0, last: 0 }));
  const sockets = counts.map((c) => {
    const ws = new WebSocket(wsUrl);
    ws.binaryType = 'arraybuffer';
    ws.onmessage = (e) => {
      if (typeof e.data === 'string') return;
      const dv = new DataView(e.data);
      const len = dv.getUint32(0, true);
      const h = JSON.parse(new TextDecoder().decode(new Uint8Array(e.data, 4, len)));
      if (!c.first) c.first = h.frame;
      c.last = h.frame;
      c.frames++;
      c.bytes += e.data.byteLength;
      ws.send(JSON.stringify({ shown: h.frame }));
    };
    return ws;
  });
  await sleep(2000);
  const before = counts.map((c) => ({ ...c }));
  const c0 = ticks();
  const m0 = rss();
  await sleep(span);
  const c1 = ticks();
  const got = counts.map((c, i) => ({ frames: c.frames - before[i].frames, bytes: c.bytes - before[i].bytes,
                                      run: c.last - before[i].last }));
  const run = Math.max(...got.map((g) => g.run));
  result.many_viewers = {
    viewers: n,
    frames_run: run,
    frames_received_min: Math.min(...got.map((g) => g.frames)),
    frames_received_median: median(got.map((g) => g.frames)),
    bytes_per_frame_per_viewer: median(got.map((g) => g.bytes / g.frames)),
    server_cpu_ms_per_frame: ((c1 - c0) * TICK_MS) / run,
    server_rss_kib: [m0, rss()],
  };
  for (const ws of sockets) ws.close();
}
console.log(JSON.stringify(result, null, 1));
process.exit(0);
