// What cockpit builders ask of a screen, in a real browser: touch (a tap
// clicks once, a held finger on a repeating knob repeats, no scrolling
// under a finger), brightness remembered per screen, a screen that loses
// its server shows it is stale and comes back whole, the page on a phone
// and a tablet, and a log that folds a call-out said every frame.
//
//   node builder.mjs PANELHOST SCENARIO.json SHOTS_DIR
//
// Starts its own servers (stopped by their PID); SCENARIO says the same
// call-out frame after frame. Prints one line a check; exits non-zero if one fails.
import { chromium } from 'playwright-core';
import { mkdirSync, writeFileSync } from 'node:fs';
import { restartServe, startServe, stopServe } from './serve.mjs';

const [panelhost, scenario, shots] = process.argv.slice(2);
mkdirSync(shots, { recursive: true });
let failed = false;
function check(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failed = true;
}
const until = (page, fn, arg, ms = 10000) => page.waitForFunction(fn, arg, { timeout: ms });
const frame = (page) => page.evaluate(() => window.panelStats.lastFrame);
const nextFrames = async (page, n) => until(page, (t) => window.panelStats.lastFrame >= t, (await frame(page)) + n);
const clicksOn = (page, gauge, area) =>
  page.evaluate(([g, a]) => window.panelStats.clicks.filter((c) => c.gauge === g && c.area === a).length, [gauge, area]);
// The middle of an area where the page draws it.
const areaCentre = (page, gauge, area) => page.evaluate(([g, a]) => {
  const r = document.querySelector(`.area[data-gauge="${g}"][data-area="${a}"]`).getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
}, [gauge, area]);
// The mean of the red, green and blue of what is shown in a rectangle.
async function meanShown(page, r) {
  const png = await page.screenshot({ clip: r });
  return page.evaluate(async (b64) => {
    const bmp = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
    const c = new OffscreenCanvas(bmp.width, bmp.height);
    const ctx = c.getContext('2d');
    ctx.drawImage(bmp, 0, 0);
    const d = ctx.getImageData(0, 0, bmp.width, bmp.height).data;
    let sum = 0;
    for (let i = 0; i < d.length; i += 4) sum += d[i] + d[i + 1] + d[i + 2];
    return sum / (d.length / 4) / 3;
  }, png.toString('base64'));
}
const panelRect = (page) => page.evaluate(() => {
  const p = document.getElementById('panel').getBoundingClientRect();
  return { x: p.left, y: p.top, width: p.width, height: p.height };
});

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
let idle = await startServe(panelhost, []);
const servers = [idle];
try {
  // ---- touch, on a tablet
  {
    const context = await browser.newContext({ bypassCSP: true, hasTouch: true, viewport: { width: 1024, height: 600 } });
    const page = await context.newPage();
    page.on('pageerror', (e) => check('touch: no script error', false, String(e)));
    await page.goto(idle.url);
    await until(page, () => window.panelStats.framesShown > 2);
    // A tap on GS TEST (an area that does not repeat): one click, not a
    // click for the touch and another for the mouse events made of it.
    const gs = await areaCentre(page, 'GPWS', 0);
    const gsBefore = await clicksOn(page, 'GPWS', 0);
    await page.touchscreen.tap(gs.x, gs.y);
    await until(page, ([n]) => window.panelStats.clicks.filter((c) => c.gauge === 'GPWS' && c.area === 0).length > n, [gsBefore]);
    await nextFrames(page, 8);
    const taps = (await clicksOn(page, 'GPWS', 0)) - gsBefore;
    check('a tap on GS TEST clicks it once', taps === 1, `${taps} click(s) arrived`);

    // A finger held on the HDG knob (AP2 area 3, repeats): clicks frame
    // after frame while held, none once lifted.
    const cdp = await context.newCDPSession(page);
    const knob = await areaCentre(page, 'AP2', 3);
    const touch = (type, p) => cdp.send('Input.dispatchTouchEvent',
                                        { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4 }] : [] });
    const knobBefore = await clicksOn(page, 'AP2', 3);
    await touch('touchStart', knob);
    await until(page, ([n]) => window.panelStats.clicks.filter((c) => c.gauge === 'AP2' && c.area === 3).length >= n + 6, [knobBefore]);
    await touch('touchEnd', null);
    await nextFrames(page, 3);
    const held = (await clicksOn(page, 'AP2', 3)) - knobBefore;
    await nextFrames(page, 8);
    const after = (await clicksOn(page, 'AP2', 3)) - knobBefore;
    check('a finger held on the HDG knob repeats, and stops when lifted', held >= 6 && after === held,
          `${held} clicks while held, ${after - held} after lifting`);

    // A finger dragged across an area moves neither the page nor its zoom.
    await page.selectOption('#fit', 'actual');   // the cockpit 1:1: its stage scrolls
    const before = await page.evaluate(() => ({ top: document.getElementById('stage').scrollTop, zoom: visualViewport.scale }));
    const a = await areaCentre(page, 'AP2', 3);
    await touch('touchStart', a);
    for (let i = 1; i <= 5; i++) await touch('touchMove', { x: a.x, y: a.y - 30 * i });
    await touch('touchEnd', null);
    await page.selectOption('#fit', 'window');
    const moved = await page.evaluate(() => ({ top: document.getElementById('stage').scrollTop, zoom: visualViewport.scale,
                                               action: getComputedStyle(document.querySelector('.area')).touchAction }));
    check('a finger dragged on an area scrolls and zooms nothing', moved.top === before.top && moved.zoom === 1 && moved.action === 'none',
          `scroll ${before.top} -> ${moved.top}, zoom ${moved.zoom}, touch-action ${moved.action}`);
    await context.close();
  }

  // ---- brightness, per screen, across a reload
  {
    const context = await browser.newContext({ bypassCSP: true, viewport: { width: 1024, height: 600 } });
    const page = await context.newPage();
    await page.goto(new URL('gauge/EADI', idle.url).href);
    await until(page, () => window.panelStats.framesShown > 2);
    const r = await panelRect(page);
    const bright = await meanShown(page, r);
    await page.mouse.move(r.x + 10, r.y + 10);   // the floating rheostat shows
    await page.locator('#brightness').fill('0.5');
    await until(page, () => window.panelLook.brightness === 0.5);
    const dim = await meanShown(page, r);
    await page.reload();
    await until(page, () => window.panelStats.framesShown > 2);
    const kept = await page.evaluate(() => window.panelLook.brightness);
    const dimAgain = await meanShown(page, await panelRect(page));
    writeFileSync(`${shots}/EADI-dimmed.png`, await page.screenshot());
    // Each screen its own: the cockpit and another gauge keep full brightness.
    const other = await context.newPage();
    await other.goto(new URL('gauge/AP2', idle.url).href);
    await until(other, () => window.panelStats.framesShown > 0);
    const cockpit = await context.newPage();
    await cockpit.goto(idle.url);
    await until(cockpit, () => window.panelStats.framesShown > 0);
    const others = [await other.evaluate(() => window.panelLook.brightness), await cockpit.evaluate(() => window.panelLook.brightness)];
    const barLook = await cockpit.evaluate(() => getComputedStyle(document.getElementById('bar')).filter);
    check('brightness dims the displays to half and is remembered for that screen alone',
          Math.abs(dim / bright - 0.5) < 0.05 && kept === 0.5 && Math.abs(dimAgain - dim) < 1 && others.every((b) => b === 1) && barLook === 'none',
          `mean ${bright.toFixed(1)} at 100 %, ${dim.toFixed(1)} at 50 %, ${dimAgain.toFixed(1)} after reload (kept ${kept});` +
          ` /gauge/AP2 and the cockpit at ${others.join(' and ')}; the bar's filter ${barLook}`);
    await context.close();
  }

  // ---- the server stopped and started again on its port
  {
    const context = await browser.newContext({ bypassCSP: true, viewport: { width: 1024, height: 600 } });
    const page = await context.newPage();
    page.on('pageerror', (e) => check('reconnect: no script error', false, String(e)));
    await page.goto(new URL('screen/standby', idle.url).href);
    await until(page, () => window.panelStats.framesShown > 2);
    const port = idle.port;
    await stopServe(idle);
    await until(page, () => window.panelLook.stale && !document.getElementById('stale').hidden);
    const note = await page.evaluate(() => document.getElementById('stale').textContent);
    const greyed = await page.evaluate(() => window.panelLook.filter);
    writeFileSync(`${shots}/standby-stale.png`, await page.screenshot());
    // Tries again, each time later: wait for a few tries before the server is back.
    await until(page, () => window.panelConnection.tries >= 3);
    idle = await restartServe(panelhost, [], port);
    servers.push(idle);
    const shownBefore = await page.evaluate(() => window.panelStats.framesShown);
    await until(page, (n) => !window.panelLook.stale && window.panelStats.framesShown > n, shownBefore, 20000);
    writeFileSync(`${shots}/standby-back.png`, await page.screenshot());
    // Whole again: held at one frame, its pixels are those of a screen opened now.
    const fresh = await context.newPage();
    await fresh.goto(new URL('screen/standby', idle.url).href);
    await until(fresh, () => window.panelStats.framesShown > 0);
    await fresh.evaluate(() => window.panelSend({ pause: true }));
    await until(fresh, () => window.panelStats.state.paused);
    const held = await fresh.evaluate(() => window.panelStats.state.frame);
    await until(page, (f) => window.panelStats.lastFrame === f, held);
    await until(fresh, (f) => window.panelStats.lastFrame === f, held);
    const pix = async (p) => Array.from(await p.evaluate(async () => {
      const s = window.panelStats.hello.screens.find((x) => x.name === 'standby');
      return Array.from(await window.panelPixels(0, 0, s.width, s.height));
    }));
    const [a, b] = [await pix(page), await pix(fresh)];
    let differ = 0;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) differ++;
    check('a screen whose server stops shows it is stale, tries again and is whole once it is back',
          /^no connection since \d\d:\d\d:\d\d, reconnecting/.test(note) && greyed.includes('grayscale') && differ === 0 && a.length > 0,
          `"${note}", filter ${greyed}; after the restart ${a.length / 4} pixels against a screen opened anew, ${differ} values differ`);
    await context.close();
  }

  // ---- a phone and a tablet held upright, a netbook: every control within the width
  for (const [w, h, what, mobile] of [[390, 844, 'a phone', true], [768, 1024, 'a tablet', true], [1024, 600, 'a netbook', false]]) {
    const context = await browser.newContext({ bypassCSP: true, viewport: { width: w, height: h }, isMobile: mobile, hasTouch: mobile,
                                               deviceScaleFactor: mobile ? 2 : 1 });
    const page = await context.newPage();
    await page.goto(idle.url);
    await until(page, () => window.panelStats.framesShown > 0 && document.querySelectorAll('#vars input').length > 0);
    const r = await page.evaluate(() => {
      const out = [];
      for (const e of document.querySelectorAll('#bar > *, #bar label > *, #vars tr:first-child input, #search')) {
        const b = e.getBoundingClientRect();
        if (b.width > 0 && b.right > innerWidth + 0.5) out.push(`${e.id || e.tagName} ends at ${Math.round(b.right)}`);
      }
      return { out, scroll: document.documentElement.scrollWidth, width: innerWidth, zoom: visualViewport.scale };
    });
    writeFileSync(`${shots}/cockpit-${w}x${h}-mobile.png`, await page.screenshot());
    check(`on ${what} (${w} x ${h}) the controls stay within the width`, r.out.length === 0 && r.scroll <= r.width && r.zoom === 1,
          r.out.length ? r.out.join('; ') : `page ${r.scroll} wide in ${r.width}, zoom ${r.zoom}`);
    await context.close();
  }

  // ---- the log folds a call-out said frame after frame
  {
    const approach = await startServe(panelhost, [scenario]);
    servers.push(approach);
    const context = await browser.newContext({ bypassCSP: true, viewport: { width: 1920, height: 1080 } });
    const page = await context.newPage();
    await page.goto(approach.url);
    await until(page, () => window.panelStats.framesShown > 0);
    await page.evaluate(() => window.panelSend({ speed: 4 }));
    await until(page, () => [...document.querySelectorAll('#log li')].some((li) => / ×([5-9]|\d\d+)$/.test(li.textContent)), null, 90000);
    const lines = await page.evaluate(() => [...document.querySelectorAll('#log li')].map((li) => li.textContent));
    const said = (t) => t.replace(/^frames? [\d-]+: /, '').replace(/ ×\d+$/, '');
    const twice = lines.filter((t, i) => i > 0 && said(t) === said(lines[i - 1]));
    const folded = lines.find((t) => / ×([5-9]|\d\d+)$/.test(t));
    const sounds = await page.evaluate(() => window.panelStats.sounds.length);
    check('the log folds a line said frame after frame into one with its count', folded && twice.length === 0,
          `"${folded}"; ${lines.length} lines for ${sounds} call-out requests` + (twice.length ? `; said twice in a row: ${twice[0]}` : ''));
    await context.close();
  }
} catch (e) {
  check('the builder checks ran to the end', false, String(e.stack || e));
}
await browser.close();
for (const s of servers) await stopServe(s);
process.exit(failed ? 1 : 0);
