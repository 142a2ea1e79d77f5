// Screens fed by any source, in a real browser: FlightGear's stream (the
// recorded one, tests/flight/fixtures/flightgear.txt, sent over loopback
// here on its own clock, as FlightGear sends it) drives two screens of one
// `panelhost serve --flight udp:0`, and a recording drives a screen of a
// second serve, all at once. Each screen's gauges are read back from the
// page's own canvas now and then, with the frame they are the picture of and
// the flight time that frame showed (the picture's "source"); afterwards
// `panelhost run --flight` of the same source draws its frames, and each
// gauge read from a screen must equal, pixel for pixel, run's picture of the
// frame of the same flight time (flight time T is run's frame T / 55 + 1,
// from T = 55 ms on: at 0 run's frame is the module's very first).
// The stream then stops: the screens say since when no data came and the
// frames go on; it comes again and they follow it.
//
//   node streams.mjs PANELHOST STREAM_URL UDP_PORT RECORDING_URL RECORDING.csv SHOTS
//
// Prints a line a check, the frames each screen showed per frames run, and
// saves screenshots and the figures (streams.json) in SHOTS; run's frames are
// drawn in a scratch folder, removed at the end. Exits non-zero if a check fails.
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
import dgram from 'node:dgram';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';

const [panelhost, streamUrl, udpPort, recordingUrl, recording, shots] = process.argv.slice(2);
if (!shots) {
  console.error('usage: node streams.mjs PANELHOST STREAM_URL UDP_PORT RECORDING_URL RECORDING.csv SHOTS');
  process.exit(2);
}
mkdirSync(shots, { recursive: true });
const work = mkdtempSync(`${tmpdir()}/streams-`);
let failed = false;
function check(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failed = true;
}

const FRAME_MS = 55;          // serve's frame without a scenario, and the reference runs'
const GAUGES = ['EADI', 'EHSI'];   // what both serves install, in this order, as the runs do
const STREAM_SECONDS = 20;    // of the recorded stream sent live before it stops
const stream = readFileSync(new URL('../flight/fixtures/flightgear.txt', import.meta.url), 'utf8')
  .split('\n').filter((l) => l.trim());
const ready = (line) => { const c = line.split(','); return Number(c[1]) > 0.5 && Number(c[2]) > -9000; };
const firstReady = stream.findIndex(ready);
const t0 = Number(stream[firstReady].split(',')[0]);
const timeOf = (line) => Number(line.split(',')[0]) - t0;
const live = stream.filter((l, i) => i < firstReady || timeOf(l) <= STREAM_SECONDS);
const resumed = stream.slice(live.length);

const sock = dgram.createSocket('udp4');
const sendTo = (port, line) => new Promise((ok) => sock.send(line + '\n', Number(port), '127.0.0.1', ok));
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// The screens: two of the stream's serve, one of the recording's.
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const SCREENS = [
  { name: 'stream /screen/main', url: streamUrl + 'screen/main', source: 'stream' },
  { name: 'stream /gauge/EHSI', url: streamUrl + 'gauge/EHSI', source: 'stream' },
  { name: 'recording /screen/main', url: recordingUrl + 'screen/main', source: 'recording' },
];
for (const s of SCREENS) {
  s.page = await browser.newPage({ bypassCSP: true, viewport: { width: 1280, height: 800 } });
  s.page.on('pageerror', (e) => check(`${s.name}: no script error on the page`, false, String(e)));
  await s.page.goto(s.url);
  await s.page.waitForFunction(() => window.panelStats.hello && window.panelStats.lastFrame > 0, null, { timeout: 30000 });
  // Where each gauge is on the screen's own canvas (before scaling).
  s.rects = await s.page.evaluate((gauges) => {
    const h = window.panelStats.hello;
    const path = location.pathname;
    const out = {}, cockpit = {};
    for (const name of gauges) {
      const g = h.gauges.find((x) => x.name === name);
      cockpit[name] = { x: g.x, y: g.y, w: g.w, h: g.h };
      if (path.startsWith('/gauge/')) {
        if (path.slice(7) === name) out[name] = { x: 0, y: 0, w: g.w, h: g.h };
      } else {
        const p = h.screens.find((c) => c.name === path.slice(8)).gauges.find((x) => x.name === name);
        if (p && (p.scale || 1) === 1) out[name] = { x: p.x, y: p.y, w: g.w, h: g.h };
      }
    }
    return { out, cockpit };
  }, GAUGES);
  s.cockpit = s.rects.cockpit;   // where each gauge is in the whole cockpit, as run --panel draws it
  s.rects = s.rects.out;
  s.samples = [];
}
const quietText = (s) => s.page.evaluate(() => { const q = document.getElementById('quiet'); return q.hidden ? '' : q.textContent; });
check('before FlightGear sends, its screens say they wait for it', (await quietText(SCREENS[0])).includes('waiting for its stream'),
      await quietText(SCREENS[0]));
check('the stream\'s page says it is read-only',
      (await SCREENS[0].page.evaluate(() => window.panelStats.hello.read_only)).includes('logged, not flown'));

// A screen's gauges read from its canvas: an FNV hash of their RGB pixels,
// with the frame they are the picture of and the flight time it showed.
async function sample(s) {
  for (const [gauge, r] of Object.entries(s.rects)) {
    const got = await s.page.evaluate(async (r) => {
      const { data, frame, source } = await window.panelPixelsOfFrame(r.x, r.y, r.w, r.h);
      let h = 2166136261;
      for (let i = 0; i < data.length; i += 4)
        for (let k = 0; k < 3; k++) h = Math.imul(h ^ data[i + k], 16777619) >>> 0;
      return { frame, flight_ms: source ? source.flight_ms : null, hash: h };
    }, r);
    if (got.flight_ms !== null && got.flight_ms !== undefined) s.samples.push({ gauge, ...got });
  }
}
async function frames(s) {
  return s.page.evaluate(() => ({ shown: window.panelStats.framesShown, last: window.panelStats.lastFrame }));
}

// The stream, on its own clock; the screens read back as it plays.
for (const s of SCREENS) s.start = await frames(s);
const began = Date.now();
let sent = 0;
const sender = (async () => {
  for (const line of live) {
    const due = ready(line) ? began + timeOf(line) * 1000 : Date.now();
    if (due > Date.now()) await sleep(due - Date.now());
    await sendTo(udpPort, line);
    sent++;
  }
})();
while (sent < live.length) {
  for (const s of SCREENS) await sample(s);
  await sleep(150);
}
await sender;
for (const s of SCREENS) await sample(s);
for (const s of SCREENS) s.end = await frames(s);
const seconds = (Date.now() - began) / 1000;
for (const s of SCREENS) {
  const run = s.end.last - s.start.last, shown = s.end.shown - s.start.shown;
  console.log(`     ${s.name}: ${shown} frames shown of ${run} run in ${seconds.toFixed(1)} s (${(100 * shown / Math.max(run, 1)).toFixed(1)} %)`);
  s.rate = { shown, run, seconds };
}
await SCREENS[0].page.screenshot({ path: `${shots}/stream-main.png` });
await SCREENS[1].page.screenshot({ path: `${shots}/stream-ehsi.png` });
await SCREENS[2].page.screenshot({ path: `${shots}/recording-main.png` });

// Silence: the screens say since when, and the frames go on.
const quietFrom = await frames(SCREENS[0]);
await SCREENS[0].page.waitForFunction(() => {
  const q = document.getElementById('quiet');
  return !q.hidden && /No data from FlightGear since \d\d:\d\d:\d\d \(for [3-9] s\)/.test(q.textContent);
}, null, { timeout: 30000 }).catch(() => {});
const said = await quietText(SCREENS[0]);
check('a stream that stopped: the screen says since when it has had no data', /since \d\d:\d\d:\d\d \(for \d+ s\)/.test(said), said);
check('a stream that stopped: the other screen of it says so too', (await quietText(SCREENS[1])).includes('No data from FlightGear since'));
const quietTo = await frames(SCREENS[0]);
check('the frames go on while the stream is silent', quietTo.last > quietFrom.last + 20, `frames ${quietFrom.last} to ${quietTo.last}`);
await SCREENS[0].page.screenshot({ path: `${shots}/stream-quiet.png` });
const heldAt = SCREENS[0].samples.at(-1).flight_ms;
for (const line of resumed.slice(0, 12)) { await sendTo(udpPort, line); await sleep(20); }
await SCREENS[0].page.waitForFunction((t) => window.panelStats.source && window.panelStats.source.flight_ms > t &&
  document.getElementById('quiet').hidden, heldAt, { timeout: 30000 }).catch(() => {});
const after = await SCREENS[0].page.evaluate(() => window.panelStats.source.flight_ms);
check('the stream comes again: the screens follow it and no longer say it is quiet',
      after > heldAt && (await quietText(SCREENS[0])) === '', `flight time ${heldAt} ms held, then ${after} ms`);
await browser.close();

// The reference: `run --flight` of the same source, every frame drawn.
function runFlight(flight, frames, dir, feed) {
  console.log(`     run --flight ${flight}: ${frames} frames drawn to compare with`);
  writeFileSync(`${dir}.json`, JSON.stringify({ gauges: GAUGES, frame_ms: FRAME_MS, steps: [{ frames }] }));
  return new Promise((resolve) => {
    // No --trace: run would write it to standard output, unread here.
    const child = spawn(panelhost, ['run', `${dir}.json`, '--flight', flight, '--frames', dir, '--panel'], { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', async (d) => {
      const before = err;
      err += d;
      const m = /listening for FlightGear on udp 127\.0\.0\.1:(\d+)/.exec(err);
      if (feed && m && !/listening for FlightGear/.test(before)) await feed(m[1]);
    });
    // A run that waits on (for a stream that never came) is stopped by its PID.
    const limit = setTimeout(() => child.kill(), 120000);
    child.on('exit', (code) => { clearTimeout(limit); resolve({ code, err }); });
  });
}
const needed = (s) => Math.max(...s.samples.map((x) => x.flight_ms)) / FRAME_MS + 2;
const streamFrames = Math.ceil(Math.max(needed(SCREENS[0]), needed(SCREENS[1])));
const ranStream = await runFlight('udp:0', streamFrames, `${work}/run-stream`, async (port) => {
  // All that the screens were sent, at once: run waits for what it needs.
  for (const line of live) await sendTo(port, line);
});
const ran = (r) => (r.code === 0 ? (/\d+ frame\(s\)/.exec(r.err) || [''])[0] : `exit ${r.code}: ${r.err.slice(-300)}`);
check('run --flight udp:PORT of the same stream', ranStream.code === 0, ran(ranStream));
const ranRecording = await runFlight(recording, Math.ceil(needed(SCREENS[2])), `${work}/run-recording`);
check('run --flight of the same recording', ranRecording.code === 0, ran(ranRecording));
sock.close();

// Frame for frame: each gauge read from a screen against run's picture of
// the frame of the same flight time, decoded by the same browser.
const decoder = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const dpage = await decoder.newPage({ bypassCSP: true });
// The whole cockpit run drew (--panel), the gauge's rectangle of it.
const hashOfPng = (path, r) => dpage.evaluate(async ({ b64, r }) => {
  const bmp = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
  const c = new OffscreenCanvas(bmp.width, bmp.height);
  const ctx = c.getContext('2d');
  ctx.drawImage(bmp, 0, 0);
  const data = ctx.getImageData(r.x, r.y, r.w, r.h).data;
  let h = 2166136261;
  for (let i = 0; i < data.length; i += 4)
    for (let k = 0; k < 3; k++) h = Math.imul(h ^ data[i + k], 16777619) >>> 0;
  return h;
}, { b64: readFileSync(path).toString('base64'), r });
const report = [];
for (const s of SCREENS) {
  const dir = s.source === 'stream' ? `${work}/run-stream` : `${work}/run-recording`;
  for (const gauge of Object.keys(s.rects)) {
    // Flight time 0 is run's first frame, the module's first update, where
    // the EHSI reads values the EADI publishes only from then on; the
    // screens' frames at flight time 0 come after the idle frames before the
    // stream began. Every later flight time is compared.
    const mine = s.samples.filter((x) => x.gauge === gauge && x.flight_ms > 0);
    let equal = 0;
    const differ = [];
    const times = new Set();
    for (const x of mine) {
      const frame = x.flight_ms / FRAME_MS + 1;
      const png = `${dir}/panel-${String(frame).padStart(6, '0')}.png`;
      let h = null;
      try { h = await hashOfPng(png, s.cockpit[gauge]); } catch { /* no such frame */ }
      if (h === x.hash) equal++;
      else differ.push(`frame ${x.frame} (flight ${x.flight_ms} ms, run's frame ${frame})`);
      times.add(x.flight_ms);
    }
    const detail = `${equal} of ${mine.length} read-backs (${times.size} flight times) equal run's frame` +
      (differ.length ? `; differ: ${differ.slice(0, 5).join(', ')}` : '');
    check(`${s.name} ${gauge}: pixel-equal to run --flight frame for frame`, mine.length >= 10 && equal === mine.length, detail);
    report.push({ screen: s.name, gauge, samples: mine.length, flight_times: times.size, equal });
  }
}
await decoder.close();
rmSync(work, { recursive: true, force: true });
writeFileSync(`${shots}/streams.json`, JSON.stringify({ rates: SCREENS.map((s) => ({ screen: s.name, ...s.rate })), report }, null, 1));
process.exit(failed ? 1 : 0);
