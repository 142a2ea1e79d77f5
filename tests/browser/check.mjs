// The live cockpit in a real browser: Debian's chromium, driven by
// playwright-core, against a running `panelhost serve`.
//
//   node check.mjs URL OUT_DIR
//
// Each check prints what it saw; the first that fails ends the run with a
// non-zero status naming it.
import { chromium } from 'playwright-core';
import { writeFileSync } from 'node:fs';

const [url, out] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
let failed = false;

function check(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failed = true;
}

// The mean brightness and a signature of a gauge's pixels as the page shows them.
async function region(page, gauge) {
  return page.evaluate(async (name) => {
    const g = window.panelStats.hello.gauges.find((x) => x.name === name);
    const single = document.body.classList.contains('single');
    const d = await window.panelPixels(single ? 0 : g.x, single ? 0 : g.y, g.w, g.h);
    let sum = 0, red = 0, hash = 0;
    for (let i = 0; i < d.length; i += 4) {
      sum += d[i] + d[i + 1] + d[i + 2];
      if (d[i] > 150 && d[i] > d[i + 2] + 60) red++;
      hash = (hash * 31 + d[i] * 7 + d[i + 1] * 13 + d[i + 2]) >>> 0;
    }
    return { mean: sum / (d.length / 4) / 3, red, hash };
  }, gauge);
}

const until = async (page, fn, arg, ms = 5000) => page.waitForFunction(fn, arg, { timeout: ms });
const frame = (page) => page.evaluate(() => window.panelStats.lastFrame);
const nextFrames = async (page, n) => {
  const f = await frame(page);
  await until(page, (target) => window.panelStats.lastFrame >= target, f + n);
};

// The checks evaluate their conditions in the page, which its content
// security policy forbids (no eval): they run with it bypassed, and one page
// first runs under it, to show that the page's own scripts keep to it.
{
  const strict = await browser.newContext();
  const sp = await strict.newPage();
  const violations = [];
  sp.on('console', (m) => { if (m.text().includes('Content Security Policy')) violations.push(m.text()); });
  sp.on('pageerror', (e) => violations.push(String(e)));
  const socket = sp.waitForEvent('websocket');
  await sp.goto(url);
  await (await socket).waitForEvent('framereceived',
                                    { predicate: (f) => typeof f.payload !== 'string', timeout: 20000 });
  check('the page runs under its content security policy', violations.length === 0, violations.join('; '));
  await strict.close();
}
const context = await browser.newContext({ acceptDownloads: true, bypassCSP: true, viewport: { width: 1900, height: 1400 } });
const page = await context.newPage();
page.on('pageerror', (e) => check('no script error on the page', false, String(e)));
try {
  await page.goto(url);
  await until(page, () => window.panelStats.framesShown > 2);
  check('page loads and shows frames', true, `${await page.evaluate(() => window.panelStats.framesShown)} shown`);

  // Without a flight there is nothing to fly: the controls are not shown and
  // a "fly" message is refused, naming what would make one.
  const refusedBefore = await page.evaluate(() => window.panelStats.errors.length);
  await page.keyboard.press('w');
  await page.evaluate(() => window.panelSend({ fly: { pitch: 0.5 } }));
  await until(page, (n) => window.panelStats.errors.length > n, refusedBefore);
  const refusal = await page.evaluate(() => window.panelStats.errors.at(-1).message);
  check('without a flight the flying controls are hidden and refused',
        await page.locator('#flying').isHidden() && refusal.includes('--flight') &&
        await page.evaluate((n) => window.panelStats.errors.length === n + 1, refusedBefore), refusal);

  // GS TEST: the self-test lights the lamps.
  const darkGpws = await region(page, 'GPWS');
  const gpwsArea = page.locator('.area[data-gauge="GPWS"][data-area="0"]');
  await gpwsArea.click();
  let lit = darkGpws;
  for (let i = 0; i < 20 && lit.red <= darkGpws.red + 20; i++) {
    await nextFrames(page, 1);
    lit = await region(page, 'GPWS');
  }
  check('GS TEST lights the lamp in the page\'s pixels', lit.red > darkGpws.red + 20,
        `red pixels ${darkGpws.red} -> ${lit.red}`);
  // The self-test runs its course and the lamps go dark again.
  let end = lit;
  for (let i = 0; i < 400 && end.red > darkGpws.red + 20; i++) {
    await nextFrames(page, 1);
    end = await region(page, 'GPWS');
  }
  check('the self-test ends and the lamps go dark', end.red <= darkGpws.red + 20, `red pixels ${end.red}`);

  // Radio altitude 1500 ft and 5000 ft/min down: PULL UP flashes and speaks.
  const setVar = async (id, value) => {
    const input = page.locator(`#vars input[data-id="${id}"]`);
    await input.fill(String(value));
    await input.press('Enter');
  };
  await page.fill('#search', '0x41');
  check('search finds vertical speed', await page.locator('#vars tr:visible td', { hasText: 'vertical speed' }).count() === 1);
  await page.fill('#search', '');
  await page.click('#sound');
  await until(page, () => window.panelMixer.buffers.size === window.panelStats.hello.sounds.length);
  check('Enable sound loads every call-out', true,
        `${await page.evaluate(() => window.panelMixer.buffers.size)} decoded`);
  const darkAgain = await region(page, 'GPWS');
  const heard = await page.evaluate(() => window.panelStats.sounds.length);
  await setVar('0x2', 0);
  await setVar('0x3d', 200);
  await setVar('0x49', (1500 + 8) / 3.2804);
  await setVar('0x41', -5000 / 0.76884375);
  // The self-test's own PULL UP may still be playing: the first request of
  // this descent may find it playing on; one is started within seconds.
  await until(page, (n) => window.panelStats.sounds.slice(n).some((s) => s.sound === 'pullup' && s.result === 'started'),
              heard, 15000);
  check('a pullup play event arrives', true);
  const voice = await page.evaluate(() => {
    const v = window.panelMixer.voices.get('pullup');
    return v && { starts: v.starts, volume: v.volume, state: window.panelMixer.ctx.state };
  });
  // GPWS asks at volume 85, which the mixer refuses: the sound keeps full volume.
  check('the page plays the pullup call-out at full volume', voice && voice.starts > 0 && voice.volume === 0,
        JSON.stringify(voice));
  let brightest = darkAgain;
  for (let i = 0; i < 50; i++) {
    await nextFrames(page, 1);
    const r = await region(page, 'GPWS');
    if (r.red > brightest.red) brightest = r;
    if (brightest.red > darkAgain.red + 20) break;
  }
  check('the GPWS lamp lights in the page\'s pixels', brightest.red > darkAgain.red + 20,
        `red pixels ${darkAgain.red} -> ${brightest.red}`);
  const logText = await page.locator('#log').innerText();
  check('the log shows the call-out', logText.includes('pullup'));
  await setVar('0x41', 0);
  await setVar('0x49', 3000);

  // The HDG knob: the bug moves on the EHSI.
  await nextFrames(page, 10);
  const before = await region(page, 'EHSI');
  const bugBefore = await page.locator('#vars input[data-id="0x6b"]').inputValue();
  await page.locator('.area[data-gauge="AP2"][data-area="3"]').click();
  await nextFrames(page, 10);
  const after = await region(page, 'EHSI');
  const bugAfter = await page.locator('#vars input[data-id="0x6b"]').inputValue();
  check('the HDG knob moves the bug', after.hash !== before.hash && bugAfter !== bugBefore,
        `heading bug ${bugBefore} -> ${bugAfter}`);

  // Pause, then one frame.
  await page.click('#pause');
  await until(page, () => window.panelStats.state.paused);
  await page.waitForTimeout(300);
  const held = await frame(page);
  await page.waitForTimeout(700);
  const still = await frame(page);
  await page.click('#advance');
  await until(page, (f) => window.panelStats.lastFrame > f, still);
  await page.waitForTimeout(500);
  const stepped = await frame(page);
  check('pause holds the frames and Step runs one', held === still && stepped === still + 1,
        `frame ${held}, ${still} after 0.7 s, ${stepped} after Step`);
  await page.click('#pause');

  // One gauge alone.
  const eadi = await context.newPage();
  await eadi.goto(new URL('gauge/EADI', url).href);
  await until(eadi, () => window.panelStats.framesShown > 2);
  const shown = await eadi.evaluate(() => {
    const c = document.getElementById('cockpit');
    const r = c.getBoundingClientRect();
    return { w: c.width, h: c.height, shownW: r.width, shownH: r.height, rendering: getComputedStyle(c).imageRendering,
             crisp: window.panelLayout.crisp };
  });
  const eadiPixels = await region(eadi, 'EADI');
  check('/gauge/EADI shows the EADI alone, scaled up (whole pixels drawn as blocks)',
        shown.shownW >= shown.w && shown.rendering === (shown.crisp ? 'pixelated' : 'auto') && eadiPixels.mean > 5,
        `${shown.w}x${shown.h} drawn at ${Math.round(shown.shownW)}x${Math.round(shown.shownH)}`);
  await eadi.close();

  // Record: the trace and the scenario that replays it.
  const downloads = [];
  page.on('download', (d) => downloads.push(d));
  await page.click('#record');
  await until(page, () => true);
  for (let i = 0; i < 50 && downloads.length < 2; i++) await page.waitForTimeout(100);
  for (const d of downloads) await d.saveAs(`${out}/${d.suggestedFilename()}`);
  check('Record saves the trace and the scenario', downloads.length === 2,
        downloads.map((d) => d.suggestedFilename()).join(', '));

  const stats = await page.evaluate(() => ({
    received: window.panelStats.framesReceived, shown: window.panelStats.framesShown,
    last: window.panelStats.lastFrame, bytes: window.panelStats.bytes, latencies: window.panelStats.latencies }));
  writeFileSync(`${out}/page-stats.json`, JSON.stringify(stats));
} catch (e) {
  check('the checks ran to the end', false, String(e));
}
await browser.close();
process.exit(failed ? 1 : 0);
