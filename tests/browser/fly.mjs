// Flying a live JSBSim flight from the page: Debian's chromium, driven by
// playwright-core, against `panelhost serve --flight SCRIPT.xml` (started by
// scripts/checks/56-browser-flight.sh).
//
//   node fly.mjs URL cruise      (scenarios/closed-loop/hand-flown.xml)
//   node fly.mjs URL cold-dark   (scenarios/closed-loop/cold-dark-live.xml)
//
// cruise: the flying controls show; the yoke, moved by the keyboard and by
// the slider, pitches the aircraft up and then down, which the page's
// variables (pitch, vertical speed) and the EADI's pixels follow; the gear
// handle lowers the gear; controls out of their travel are refused.
// cold-dark: engine 1 started by clicking the cockpit's overhead where its
// areas are (selector to 1, START) and condition lever 1 (fuel in): NH runs
// up to idle in the variables and on the engine display while engine 2
// stays dark; the gear handle up on the runway leaves the gear down; then
// power up and the yoke back: the power levers are the
// page's, the elevator follows the yoke and the aircraft rolls, its
// airspeed rising. Any failure ends the run with a non-zero status.
import { chromium } from 'playwright-core';

const [url, flown] = process.argv.slice(2);
if (!['cruise', 'cold-dark'].includes(flown)) {
  console.error('usage: node fly.mjs URL cruise|cold-dark (the flight serve flies: hand-flown.xml or cold-dark-live.xml)');
  process.exit(2);
}
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
let failed = false;
function check(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failed = true;
}

const FPM = 0.76884375;   // vertical speed's unit in ft/min
// The conditions are evaluated in the page, which its content security
// policy forbids (no eval); check.mjs shows the page keeps to it.
const page = await browser.newPage({ bypassCSP: true, viewport: { width: 1900, height: 1400 } });
page.on('pageerror', (e) => check('no script error on the page', false, String(e)));
const value = (id) => page.evaluate((i) => Number(document.querySelector(`#vars input[data-id="${i}"]`).value), id);
const flight = async () => ({ pitch: await value('0x4e'), vs: (await value('0x41')) * FPM, gear: await value('0x14b') });
const pixelsHash = (name) => page.evaluate(async (n) => {
  const g = window.panelStats.hello.gauges.find((x) => x.name === n);
  const d = await window.panelPixels(g.x, g.y, g.w, g.h);
  let h = 0;
  for (let i = 0; i < d.length; i += 4) h = (h * 31 + d[i] * 7 + d[i + 1] * 13 + d[i + 2]) >>> 0;
  return h;
}, name);
const eadiHash = () => pixelsHash('EADI');
// Waits up to `ms` for `ok(flight)`; the last values seen either way.
async function waitFlight(ok, ms) {
  let f = await flight();
  for (const end = Date.now() + ms; !ok(f) && Date.now() < end; f = await flight()) await page.waitForTimeout(200);
  return f;
}
// Waits until the cockpit's clock has run `ms` on (the flight's own time,
// not the page's: on a busy machine frames come late, and a wait by the wall
// clock would look at the flight before that much of it had passed).
async function waitClock(ms, limit = 60000) {
  const from = await page.evaluate(() => window.panelStats.lastClock);
  await page.waitForFunction((t) => window.panelStats.lastClock >= t, from + ms, { timeout: limit });
}
const text = (f) => `pitch ${f.pitch.toFixed(1)} deg, ${f.vs.toFixed(0)} ft/min`;

async function cruise() {
  // Hands off for a moment: where the aircraft is before the yoke moves.
  await waitClock(1500);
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
}

// Units of the variables read here, as the engine display and EADI take them.
const LEVER = 16384;   // a power lever's full travel
async function coldDark() {
  const engines = async () => ({ nh1: await value('0x270'), nh2: await value('0x283'), kt: await value('0x3d'),
                                 lever1: await value('0x80'), elevator: await value('0x13d'),
                                 heading: await value('0x53'), prop2: await value('0x2c4') });
  const waitEngines = async (ok, ms) => {
    let e = await engines();
    for (const end = Date.now() + ms; !ok(e) && Date.now() < end; e = await engines()) await page.waitForTimeout(250);
    return e;
  };
  const dark = await engines();
  check('cold and dark: both engines stopped, the aircraft still', dark.nh1 < 1 && dark.nh2 < 1 && dark.kt < 1,
        `NH ${dark.nh1.toFixed(1)} / ${dark.nh2.toFixed(1)} %, ${dark.kt.toFixed(0)} kt`);
  const displayDark = await pixelsHash('EFIS3');

  // The pilot's hand on the cockpit: the start selector to 1, START, then
  // condition lever 1 to fuel in (the engine lights on its starter above 15 % NH).
  const area = (gauge, n) => page.locator(`#areas .area[data-gauge="${gauge}"][data-area="${n}"]`);
  for (const [gauge, n] of [['OH', 0], ['OH', 3], ['PWR', 1]]) await area(gauge, n).click();
  const turning = await waitEngines((e) => e.nh1 > 5, 10000);
  check('START turns engine 1', turning.nh1 > 5, `NH ${turning.nh1.toFixed(1)} %`);
  const idle = await waitEngines((e) => e.nh1 >= 63, 45000);
  check('engine 1 runs up to ground idle (64 % NH)', idle.nh1 >= 63 && idle.nh1 < 70, `NH ${idle.nh1.toFixed(1)} %`);
  check('engine 2 stays dark', idle.nh2 < 1, `NH ${idle.nh2.toFixed(1)} %`);
  check('the engine display shows it', (await pixelsHash('EFIS3')) !== displayDark);
  const errors = await page.evaluate(() => window.panelStats.errors.map((e) => e.message));
  check('no click was refused', errors.length === 0, errors.join('; '));

  // The gear handle up on the runway (key G): the gear stays down, locked
  // by the weight on the wheels (it takes 6 s to fold).
  await page.locator('#stage').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('g');
  await page.waitForFunction(() => Number(document.querySelector('#vars input[data-id="0x14b"]').value) === 0, null,
                             { timeout: 5000 });
  await waitClock(2500);
  const gear = await value('0x14c');
  check('the gear stays down on the runway with the handle up', gear >= 16383 * 0.99, `gear at ${(gear / 16383 * 100).toFixed(0)} %`);
  await page.keyboard.press('g');

  // Power up and the yoke back: the levers go where the page puts them
  // (nothing of the flight's own works them), the aircraft rolls.
  await page.locator('#power').fill('1');
  await page.locator('#pitch').fill('0.5');
  const rolling = await waitEngines((e) => e.kt > 25, 30000);
  check('the power levers are the page\'s', Math.abs(rolling.lever1 - LEVER) < LEVER * 0.02,
        `lever 1 at ${(rolling.lever1 / LEVER * 100).toFixed(0)} %`);
  check('the elevator follows the yoke (nose up)', rolling.elevator < -LEVER * 0.3,
        `elevator ${(rolling.elevator / LEVER).toFixed(2)}`);
  // One engine's thrust on the 18.6 t aircraft: about 30 kt in the first
  // quarter of a minute, nowhere near 60; still on the runway's heading,
  // the dead engine's propeller feathered and still.
  check('the aircraft rolls: the airspeed rises', rolling.kt > 25 && rolling.kt < 60,
        `${dark.kt.toFixed(0)} -> ${rolling.kt.toFixed(0)} kt`);
  const off = Math.abs(((rolling.heading - 270) % 360 + 540) % 360 - 180);
  check('along the runway', off < 5, `heading ${rolling.heading.toFixed(1)} deg`);
  check('engine 2\'s propeller stays still', rolling.prop2 < 10, `${rolling.prop2.toFixed(0)} rpm`);
  await page.locator('#power').fill('0');
  const back = await waitEngines((e) => Math.abs(e.lever1) < LEVER * 0.02, 5000);
  check('power back to idle', Math.abs(back.lever1) < LEVER * 0.02, `lever 1 at ${(back.lever1 / LEVER * 100).toFixed(0)} %`);
}

try {
  await page.goto(url);
  await page.waitForFunction(() => window.panelStats.framesShown > 5 && window.panelStats.hello.flight, null,
                             { timeout: 20000 });
  check('the flying controls show for a flight', await page.locator('#flying').isVisible());

  await (flown === 'cruise' ? cruise : coldDark)();
} catch (e) {
  check('the checks ran to the end', false, String(e));
}
await browser.close();
process.exit(failed ? 1 : 0);
