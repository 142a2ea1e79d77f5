// Every screen scaled to its window, in a real browser: the cockpit page and
// one-gauge screens, the simulator's panel windows and a builder's screen at a netbook's, a full-HD and a 1440p window
// (screens_table.mjs). The share of
// the window that is drawn is measured from the page's own pixels (the space
// around the gauges painted a colour no gauge draws), and a click placed on an
// area where it is drawn at that scale must reach that area.
//
//   node screens.mjs URL SHOTS_DIR RENDER_MAIN.png
//
// RENDER_MAIN.png is `panelhost render --screen main`: /screen/main's own
// pixels (before scaling) are its pixels wherever no gauge is, the panel
// the gauges are drawn on.
//
// Prints one line a screen and size with the drawn share; saves a screenshot
// of each to SHOTS_DIR; exits non-zero if a check fails.
import { chromium } from 'playwright-core';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { SIZES, SCREENS } from './screens_table.mjs';

const [url, shots, renderMain] = process.argv.slice(2);
mkdirSync(shots, { recursive: true });
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
let failed = false;
const rows = [];
function check(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failed = true;
}

const BACKDROP = [255, 0, 255];

// The pixels of the page as shown, counted: those not the backdrop inside
// the rectangle, and their bounding box.
async function drawn(page, rect) {
  const png = await page.screenshot();
  return page.evaluate(async ({ b64, rect, bg }) => {
    const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
    const bmp = await createImageBitmap(blob);
    const c = new OffscreenCanvas(bmp.width, bmp.height);
    const ctx = c.getContext('2d');
    ctx.drawImage(bmp, 0, 0);
    const d = ctx.getImageData(rect.x, rect.y, rect.w, rect.h).data;
    let n = 0, x0 = rect.w, y0 = rect.h, x1 = -1, y1 = -1;
    for (let y = 0; y < rect.h; y++) {
      for (let x = 0; x < rect.w; x++) {
        const i = (y * rect.w + x) * 4;
        if (Math.abs(d[i] - bg[0]) + Math.abs(d[i + 1] - bg[1]) + Math.abs(d[i + 2] - bg[2]) < 24) continue;
        n++;
        if (x < x0) x0 = x; if (x > x1) x1 = x; if (y < y0) y0 = y; if (y > y1) y1 = y;
      }
    }
    return { n, box: { x: x0, y: y0, w: x1 - x0 + 1, h: y1 - y0 + 1 } };
  }, { b64: png.toString('base64'), rect, bg: BACKDROP }).then((r) => ({ ...r, png }));
}

try {
  for (const [vw, vh] of SIZES) {
    // The conditions are evaluated in the page, which its content security
    // policy forbids (no eval); check.mjs shows the page keeps to it.
    const context = await browser.newContext({ bypassCSP: true, viewport: { width: vw, height: vh } });
    for (const screen of SCREENS) {
      const page = await context.newPage();
      page.on('pageerror', (e) => check(`${screen.name} ${vw}x${vh}: no script error`, false, String(e)));
      await page.goto(new URL(screen.path, url).href);
      await page.waitForFunction(() => window.panelStats.framesShown > 2 && window.panelLayout.w > 0, null, { timeout: 10000 });
      await page.addStyleTag({ content: `#stage { background: rgb(${BACKDROP}) !important; }` });
      // Laid out for the window, then the pixels of a frame drawn after it.
      const f = await page.evaluate(() => window.panelStats.lastFrame);
      await page.waitForFunction((t) => window.panelStats.lastFrame >= t, f + 2, { timeout: 10000 });
      const geo = await page.evaluate(() => {
        const s = document.getElementById('stage').getBoundingClientRect();
        const p = document.getElementById('panel').getBoundingClientRect();
        const side = document.getElementById('side').getBoundingClientRect();
        return { stage: { x: Math.round(s.left), y: Math.round(s.top), w: Math.round(s.width), h: Math.round(s.height) },
                 panel: { x: p.left, y: p.top, w: p.width, h: p.height }, sideRight: side.right,
                 single: document.body.classList.contains('single'), layout: { ...window.panelLayout },
                 hello: { width: window.panelStats.hello.width, height: window.panelStats.hello.height } };
      });
      const seen = await drawn(page, geo.stage);
      const file = `${shots}/${screen.name}-${vw}x${vh}.png`;
      writeFileSync(file, seen.png);
      const shareOfWindow = seen.n / (vw * vh);
      const shareOfStage = seen.n / (geo.stage.w * geo.stage.h);
      // The picture fills the stage on one side (to a pixel of rounding),
      // and what is drawn is the panel's whole rectangle, not a band of it.
      // (A whole-pixel scale may leave up to 15 % of the exact fit black.)
      const fills = Math.max(seen.box.w / geo.stage.w, seen.box.h / geo.stage.h) >= (geo.layout.crisp ? 0.84 : 0.995);
      const whole = Math.abs(seen.box.w - geo.panel.w) <= 2 && Math.abs(seen.box.h - geo.panel.h) <= 2 &&
                    seen.n >= 0.97 * geo.panel.w * geo.panel.h;
      check(`${screen.name} at ${vw}x${vh} fills its ${geo.single ? 'window' : 'stage'}`,
            fills && whole,
            `scale ${geo.layout.k.toFixed(3)} ${geo.layout.crisp ? 'whole pixels' : 'smooth'}, drawn ${seen.box.w}x${seen.box.h}` +
            ` of ${geo.stage.w}x${geo.stage.h}: ${(100 * shareOfStage).toFixed(1)} % of the ${geo.single ? 'window' : 'stage'},` +
            ` ${(100 * shareOfWindow).toFixed(1)} % of the window; ${file}`);
      if (!geo.single) check(`cockpit at ${vw}x${vh}: the value boxes stay inside the window`, geo.sideRight <= vw + 0.5,
                             `side panel ends at ${Math.round(geo.sideRight)}`);
      rows.push({ screen: screen.name, window: `${vw}x${vh}`, scale: geo.layout.k, crisp: geo.layout.crisp,
                  drawn: seen.box, shareOfWindow, shareOfStage, screenshot: file });

      if (screen.name === 'main' && vw === SIZES[0][0]) {
        // The page's own pixels of the screen against render --screen main,
        // outside the gauges (their faces follow the live session).
        const r = await page.evaluate(async ({ b64 }) => {
          const s = window.panelStats.hello.screens.find((x) => x.name === 'main');
          const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
          const bmp = await createImageBitmap(blob);
          const c = new OffscreenCanvas(bmp.width, bmp.height);
          const ctx = c.getContext('2d');
          ctx.drawImage(bmp, 0, 0);
          const want = ctx.getImageData(0, 0, s.width, s.height).data;
          const got = await window.panelPixels(0, 0, s.width, s.height);
          const boxes = s.gauges.map((p) => {
            const g = window.panelStats.hello.gauges.find((x) => x.name === p.name);
            return [p.x, p.y, p.x + g.w * p.scale, p.y + g.h * p.scale];
          });
          let n = 0, differ = 0, first = null;
          for (let y = 0; y < s.height; y++)
            for (let x = 0; x < s.width; x++) {
              if (boxes.some(([x0, y0, x1, y1]) => x >= x0 && x < x1 && y >= y0 && y < y1)) continue;
              n++;
              const i = (y * s.width + x) * 4;
              if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) {
                differ++;
                if (!first) first = { x, y, got: [got[i], got[i + 1], got[i + 2]], want: [want[i], want[i + 1], want[i + 2]] };
              }
            }
          return { w: bmp.width, h: bmp.height, sw: s.width, sh: s.height, n, differ, first };
        }, { b64: readFileSync(renderMain).toString('base64') });
        check('main: the page draws the panel render --screen main draws, pixel for pixel outside the gauges',
              r.w === r.sw && r.h === r.sh && r.differ === 0 && r.n > 0,
              `${r.n} pixels compared, ${r.differ} differ${r.first ? ' (first ' + JSON.stringify(r.first) + ')' : ''}`);
      }
      if (screen.click) {
        const [gname, index] = screen.click;
        const at = await page.evaluate(([gname, index, path]) => {
          const g = window.panelStats.hello.gauges.find((x) => x.name === gname);
          const a = g.areas.find((x) => x.index === index);
          // Where the gauge sits on what is shown: the cockpit, a named
          // screen (its place there), or one gauge alone.
          const named = path.startsWith('screen/')
            ? window.panelStats.hello.screens.find((s) => s.name === path.slice(7)).gauges.find((x) => x.name === gname)
            : null;
          const [ox, oy] = named ? [named.x, named.y] : path.startsWith('gauge/') ? [0, 0] : [g.x, g.y];
          const s = named ? named.scale : 1;
          const p = document.getElementById('panel').getBoundingClientRect();
          const k = window.panelLayout.k;
          // A point a quarter into the area, where the page draws it at this scale.
          const gx = ox + (a.x + Math.floor(a.w / 4)) * s, gy = oy + (a.y + Math.floor(a.h / 4)) * s;
          return { x: p.left + (gx + 0.5) * k, y: p.top + (gy + 0.5) * k, want: { x: Math.floor(a.w / 4), y: Math.floor(a.h / 4) } };
        }, [...screen.click, screen.path]);
        const before = await page.evaluate(() => window.panelStats.clicks.length);
        await page.mouse.click(at.x, at.y);
        await page.waitForFunction((n) => window.panelStats.clicks.length > n, before, { timeout: 10000 });
        const got = await page.evaluate((n) => window.panelStats.clicks[n], before);
        check(`${screen.name} at ${vw}x${vh}: a click where ${gname} area ${index} is drawn reaches it`,
              got.gauge === gname && got.area === index && Math.abs(got.x - at.want.x) <= 1 && Math.abs(got.y - at.want.y) <= 1,
              `clicked (${Math.round(at.x)}, ${Math.round(at.y)}): ${got.gauge} area ${got.area} at (${got.x}, ${got.y})`);
      }
      await page.close();
    }
    await context.close();
  }
  writeFileSync(`${shots}/shares.json`, JSON.stringify(rows, null, 1));
} catch (e) {
  check('the screen checks ran to the end', false, String(e));
}
await browser.close();
process.exit(failed ? 1 : 0);
