// The Record button at size, measured against a viewer: the trace is grown
// to TRACE_MB at ten times the real clock, then, back at the real clock, one
// viewer's frames are counted for a while with nothing else going on and
// again while GET /record/trace streams the whole trace to a reader taking
// it as fast as it can: frames a second, the longest wait between two
// pictures, and the server's resident memory before, at its highest during
// and after. Run by scripts/bench/record.sh.
//
//   node --experimental-websocket record_stall.mjs URL PID TRACE_MB QUIET_S
import { readFileSync } from 'node:fs';

const [url, pid, traceMb, quietS] = process.argv.slice(2);
const rss = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const base = url.replace(/\/(\?.*)?$/, '/');
const query = /\?(.*)$/.exec(url)?.[1] ?? '';
const traceBytes = async () => (await (await fetch(`${base}record${query ? '?' + query : ''}`)).json()).trace_bytes;

// The viewer: reads every picture, answers it as drawn, and keeps the times
// and frame numbers of those received since `mark()`.
const wsUrl = base.replace(/^http/, 'ws') + 'ws' + (query ? '?' + query : '');
const ws = new WebSocket(wsUrl);
ws.binaryType = 'arraybuffer';
let seen = [];
let gone = '';
ws.onmessage = (e) => {
  if (typeof e.data === 'string') {
    const m = JSON.parse(e.data);
    if (m.type === 'error') gone = `the viewer was refused: ${m.message}`;
    return;
  }
  const dv = new DataView(e.data);
  const h = JSON.parse(new TextDecoder().decode(new Uint8Array(e.data, 4, dv.getUint32(0, true))));
  seen.push([performance.now(), h.frame]);
  ws.send(JSON.stringify({ shown: h.frame }));
};
ws.onclose = (e) => { gone = `the viewer was let go (${e.code} ${e.reason})`; };
await new Promise((r, j) => { ws.onopen = r; ws.onerror = () => j(new Error(`cannot open ${wsUrl}`)); });

const span = () => {
  const s = seen;
  seen = [];
  if (s.length < 2) return { pictures: s.length, frames_per_s: 0, longest_gap_ms: Infinity };
  let gap = 0;
  for (let i = 1; i < s.length; ++i) gap = Math.max(gap, s[i][0] - s[i - 1][0]);
  const secs = (s[s.length - 1][0] - s[0][0]) / 1000;
  return { pictures: s.length, frames_per_s: +((s[s.length - 1][1] - s[0][1]) / secs).toFixed(1),
           longest_gap_ms: Math.round(gap) };
};

// 1. Grow the trace.
ws.send(JSON.stringify({ speed: 10 }));
const want = Number(traceMb) * 1024 * 1024;
let t0 = performance.now();
for (let last = 0; ; ) {
  const n = await traceBytes();
  if (n >= want) break;
  if (gone) throw new Error(gone);
  if (performance.now() - last > 10000) {
    last = performance.now();
    console.error(`record bench: trace ${(n / 1048576).toFixed(0)} of ${traceMb} MB (${((performance.now() - t0) / 1000).toFixed(0)} s)`);
  }
  await sleep(500);
}
ws.send(JSON.stringify({ speed: 1 }));
await sleep(2000);

// 2. Frames with nothing else going on.
seen = [];
const memBefore = rss();
await sleep(Number(quietS) * 1000);
const quiet = span();

// 3. Frames while the whole trace streams.
const size = await traceBytes();
let peak = rss();
const sampler = setInterval(() => { peak = Math.max(peak, rss()); }, 100);
seen = [];
t0 = performance.now();
const res = await fetch(`${base}record/trace?bytes=${size}${query ? '&' + query : ''}`);
if (res.status !== 200) throw new Error(`/record/trace answered ${res.status}: ${await res.text()}`);
let got = 0;
for await (const chunk of res.body) got += chunk.length;
const streamS = (performance.now() - t0) / 1000;
const during = span();
clearInterval(sampler);
await sleep(1000);
const memAfter = rss();
if (got !== size) throw new Error(`/record/trace sent ${got} of ${size} bytes`);
if (gone) throw new Error(gone);

console.log(JSON.stringify({
  trace_mb: +(size / 1048576).toFixed(1),
  stream: { seconds: +streamS.toFixed(2), mb_per_s: +(size / 1048576 / streamS).toFixed(0) },
  viewer_quiet: quiet,
  viewer_while_streaming: during,
  server_rss_kib: { before: memBefore, peak_while_streaming: peak, after: memAfter },
}, null, 1));
ws.close();
process.exit(0);
