// Every screen as the browser shows it, pixel for pixel against
// `panelhost render` of the same frame at the same scale. The session is held
// (paused) at a frame F; `render --frames F` runs the same frames from the
// same clock (an idle panel, no inputs), so both draw the very same frame.
//
//   node pixels.mjs PANELHOST SCREENS_FILE SHOTS_DIR
//
// At a whole scale the page draws each gauge pixel as a block of device
// pixels: its screenshot is compared with `render --scale K`. At a smooth
// scale the browser's own filter mixes neighbours, which no renderer of
// ours imitates: there the canvas the page draws (before the browser scales
// it) is compared with `render` at 1:1. Prints one line a screen and size
// with the pixels compared and those that differ; writes pixels.json to
// SHOTS_DIR; exits non-zero if any differ.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SIZES, SCREENS } from './screens_table.mjs';
import { startServe, stopServe } from './serve.mjs';

const [panelhost, screensFile, shots] = process.argv.slice(2);
mkdirSync(shots, { recursive: true });
const scratch = mkdtempSync(join(tmpdir(), 'pixels-'));
let failed = false;
function check(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failed = true;
}

const server = await startServe(panelhost, ['--screens', screensFile]);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const rows = [];
try {
  // Held at a frame: the pictures of every screen opened after are of it.
  const holder = await (await browser.newContext({ bypassCSP: true })).newPage();
  await holder.goto(server.url);
  await holder.waitForFunction(() => window.panelStats.framesShown > 2, null, { timeout: 20000 });
  await holder.evaluate(() => window.panelSend({ pause: true }));
  await holder.waitForFunction(() => window.panelStats.state && window.panelStats.state.paused, null, { timeout: 10000 });
  const { frame, clock_ms: clock } = await holder.evaluate(() => window.panelStats.state);
  const frameMs = await holder.evaluate(() => window.panelStats.hello.frame_ms);
  const firstClock = clock - (frame - 1) * frameMs;
  console.log(`held at frame ${frame}, clock ${clock} ms (the first frame at ${firstClock} ms)`);

  const rendered = new Map();   // what render drew, by its arguments
  const render = (what, scale) => {
    const key = what.join(' ') + ' x' + scale;
    if (!rendered.has(key)) {
      const out = join(scratch, `r${rendered.size}.png`);
      execFileSync(panelhost, ['render', ...what, ...(what[0] === '--screen' ? ['--screens', screensFile] : []), '--frames', String(frame),
                               '--clock', String(firstClock), '--scale', String(scale), '--out', out]);
      rendered.set(key, readFileSync(out).toString('base64'));
    }
    return rendered.get(key);
  };

  for (const [vw, vh] of SIZES) {
    const context = await browser.newContext({ bypassCSP: true, viewport: { width: vw, height: vh } });
    for (const screen of SCREENS) {
      const page = await context.newPage();
      page.on('pageerror', (e) => check(`${screen.name} ${vw}x${vh}: no script error`, false, String(e)));
      await page.goto(new URL(screen.path, server.url).href);
      await page.waitForFunction((f) => window.panelStats.lastFrame === f && window.panelLayout.w > 0, frame, { timeout: 10000 });
      const geo = await page.evaluate(() => {
        const p = document.getElementById('panel').getBoundingClientRect();
        return { x: p.left, y: p.top, w: p.width, h: p.height, ...window.panelLayout };
      });
      // A screen is render's picture of that screen. A gauge alone is its
      // rectangle of the cockpit's picture (what shows through its
      // transparent corners is the cockpit's panel), each pixel enlarged
      // here as render --scale enlarges: a whole cockpit at the largest
      // scales would be too large a picture.
      const gauge = screen.path.startsWith('gauge/') ? screen.path.slice(6) : null;
      const what = ['--screen', gauge || !screen.path ? 'cockpit' : screen.path.slice(7)];
      const whole = geo.crisp && Number.isInteger(geo.k);
      const want = render(what, whole && !gauge ? geo.k : 1);
      const crop = gauge ? await page.evaluate((n) => {
        const g = window.panelStats.hello.gauges.find((x) => x.name === n);
        return { x: g.x, y: g.y, w: g.w, h: g.h };
      }, gauge) : null;
      let got, how;
      if (whole) {
        const png = await page.screenshot({ clip: { x: geo.x, y: geo.y, width: geo.w, height: geo.h } });
        writeFileSync(`${shots}/${screen.name}-${vw}x${vh}-shown.png`, png);
        got = png.toString('base64');
        how = gauge ? `shown at x${geo.k}, against its rectangle of render --screen cockpit, enlarged x${geo.k}`
                    : `shown at x${geo.k}, against render --scale ${geo.k}`;
      } else {
        got = null;
        how = `smooth x${geo.k.toFixed(3)}: the page's canvas, against render at 1:1`;
      }
      const r = await page.evaluate(async ({ want, got, crop, k }) => {
        const rgba = async (b64, part = null, s = 1) => {
          const bmp = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
          const p = part || { x: 0, y: 0, w: bmp.width, h: bmp.height };
          const c = new OffscreenCanvas(p.w * s, p.h * s);
          const ctx = c.getContext('2d');
          ctx.imageSmoothingEnabled = false;   // each pixel a block of s x s
          ctx.drawImage(bmp, p.x, p.y, p.w, p.h, 0, 0, p.w * s, p.h * s);
          return { w: c.width, h: c.height, d: ctx.getImageData(0, 0, c.width, c.height).data };
        };
        const a = await rgba(want, crop, crop && got ? k : 1);
        let b;
        if (got) b = await rgba(got);
        else {
          b = { w: a.w, h: a.h, d: await window.panelPixels(0, 0, a.w, a.h) };
        }
        if (a.w !== b.w || a.h !== b.h) return { size: `render ${a.w}x${a.h}, page ${b.w}x${b.h}`, n: 0, differ: -1 };
        let differ = 0, first = null;
        for (let i = 0; i < a.d.length; i += 4)
          if (a.d[i] !== b.d[i] || a.d[i + 1] !== b.d[i + 1] || a.d[i + 2] !== b.d[i + 2]) {
            differ++;
            if (!first) first = { x: (i / 4) % a.w, y: Math.floor(i / 4 / a.w), render: [...a.d.slice(i, i + 3)], page: [...b.d.slice(i, i + 3)] };
          }
        return { n: a.w * a.h, differ, first };
      }, { want, got, crop, k: geo.k });
      check(`${screen.name} at ${vw}x${vh} is render's picture`, r.differ === 0 && r.n > 0,
            `${how}: ${r.n} pixels compared, ${r.differ} differ` + (r.size ? ` (${r.size})` : '') +
            (r.first ? ` (first ${JSON.stringify(r.first)})` : ''));
      rows.push({ screen: screen.name, window: `${vw}x${vh}`, scale: geo.k, whole, compared: r.n, differ: r.differ,
                  against: (gauge ? `${gauge}'s rectangle of ` : '') + `render ${what.join(' ')}` +
                           (whole ? ` at x${geo.k}` : ' at 1:1 (the page\'s canvas before the browser scales it)') });
      await page.close();
    }
    await context.close();
  }
  writeFileSync(`${shots}/pixels.json`, JSON.stringify({ frame, clock_ms: clock, rows }, null, 1));
} catch (e) {
  check('the pixel comparison ran to the end', false, String(e.stack || e));
}
await browser.close();
await stopServe(server);
rmSync(scratch, { recursive: true, force: true });
process.exit(failed ? 1 : 0);
