// Flying a live JSBSim flight from the page: Debian's chromium, driven by
// playwright-core, against `panelhost serve --flight SCRIPT.xml` (started by
// scripts/checks/56-browser-flight.sh, with the hand-flown cruise).
//
//   node fly.mjs URL
//
// The flying controls show; the yoke, moved by the keyboard and by the
// slider, pitches the aircraft up and then down, which the page's variables
// (pitch, vertical speed) and the EADI's pixels follow; the gear handle
// lowers the gear. The first failure ends the run with a non-zero status.
import { chromium } from 'playwright-core';

const [url] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
let failed = false;
function check(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failed = true;
}

const FPM = 0.76884375;   // vertical speed's unit in ft/min
const page = await browser.newPage({ viewport: { width: 1900, height: 1400 } });
page.on('pageerror', (e) => check('no script error on the page', false, String(e)));
const value = (id) => page.evaluate((i) => Number(document.querySelector(`#vars input[data-id="${i}"]`).value), id);
const flight = async () => ({ pitch: await value('0x4e'), vs: (await value('0x41')) * FPM, gear: await value('0x14b') });
const eadiHash = () => page.evaluate(async () => {
  const g = window.panelStats.hello.gauges.find((x) => x.name === 'EADI');
  const d = await window.panelPixels(g.x, g.y, g.w, g.h);
  let h = 0;
  for (let i = 0; i < d.length; i += 4) h = (h * 31 + d[i] * 7 + d[i + 1] * 13 + d[i + 2]) >>> 0;
  return h;
});
// Waits up to `ms` for `ok(flight)`; the last values seen either way.
async function waitFlight(ok, ms) {
  let f = await flight();
  for (const end = Date.now() + ms; !ok(f) && Date.now() < end; f = await flight()) await page.waitForTimeout(200);
  return f;
}
const text = (f) => `pitch ${f.pitch.toFixed(1)} deg, ${f.vs.toFixed(0)} ft/min`;

try {
  await page.goto(url);
  await page.waitForFunction(() => window.panelStats.framesShown > 5 && window.panelStats.hello.flight, null,
                             { timeout: 20000 });
  check('the flying controls show for a flight', await page.locator('#flying').isVisible());

  // Hands off for a moment: where the aircraft is before the yoke moves.
  await page.waitForTimeout(1500);
  const start = await flight();
  const eadiStart = await eadiHash();

  // Nose up by the keyboard: eight steps of the yoke.
  await page.locator('#stage').click({ position: { x: 5, y: 5 } });
  for (let i = 0; i < 8; i++) await page.keyboard.press('w');
  check('W moves the yoke nose up', (await page.locator('#pitch-value').innerText()) === '0.40',
        await page.locator('#pitch-value').innerText());
  const up = await waitFlight((f) => f.pitch > start.pitch + 3 && f.vs > start.vs + 800, 10000);
  check('pulling the yoke pitches the nose up and the vertical speed rises', up.pitch > start.pitch + 3 && up.vs > start.vs + 800,
        `${text(start)} -> ${text(up)}`);
  check('the EADI shows it', (await eadiHash()) !== eadiStart);

  // Nose down by the slider.
  await page.locator('#pitch').fill('-0.3');
  const down = await waitFlight((f) => f.pitch < up.pitch - 4 && f.vs < up.vs - 1000, 10000);
  check('pushing the yoke pitches the nose down and the vertical speed falls',
        down.pitch < up.pitch - 4 && down.vs < up.vs - 1000, `${text(up)} -> ${text(down)}`);
  await page.locator('#pitch').fill('0');

  // The gear handle.
  await page.click('#gear');
  const gear = await waitFlight((f) => f.gear !== start.gear, 5000);
  check('the gear handle moves the gear', gear.gear !== start.gear, `handle ${start.gear} -> ${gear.gear}`);
  const errors = await page.evaluate(() => window.panelStats.errors.map((e) => e.message));
  check('no control was refused', errors.length === 0, errors.join('; '));

  // Controls out of their travel, or no control at all, are refused and named.
  const bad = [[{ pitch: 1.5 }, '"pitch" is a number from -1'], [{ power: -0.1 }, '"power" is a number from 0'],
               [{ flaps: 2 }, '"fly" is'], [{ pitch: 0.1, power: 0.1 }, '"fly" is'], [{ gear: 'up' }, '"fly" is']];
  for (const [what, says] of bad) {
    const n = await page.evaluate(() => window.panelStats.errors.length);
    await page.evaluate((w) => window.panelSend({ fly: w }), what);
    await page.waitForFunction((k) => window.panelStats.errors.length > k, n);
    const m = await page.evaluate(() => window.panelStats.errors.at(-1).message);
    check(`${JSON.stringify(what)} is refused`, m.includes(says), m);
  }
} catch (e) {
  check('the checks ran to the end', false, String(e));
}
await browser.close();
process.exit(failed ? 1 : 0);
