// The static site (build/web/web/site/) opened from disk in Debian's
// chromium, driven by playwright-core (pinned in tests/browser/): the first
// picture shows within the time asked, frame 1's canvas is pixel-equal to
// `panelhost run --frames --panel`'s PNG of it, frames advance while it
// plays, a click on a mouse area reaches the module, and a scenario that does
// not parse shows the message `panelhost run` gives for it.
//
//   node site.mjs SITE_DIR LINUX_FRAME1_PNG BAD_SCENARIO_NAME "PANELHOST RUN'S MESSAGE"
import { chromium } from '../browser/node_modules/playwright-core/index.mjs';
import { pathToFileURL } from 'node:url';
import { resolve } from 'node:path';
import { readPng } from './png.mjs';

const [site, frame1Png, badName, badMessage] = process.argv.slice(2);
const url = pathToFileURL(resolve(site, 'index.html')).href;
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
let failed = false;
function check(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failed = true;
}
try {
  const page = await browser.newPage({ viewport: { width: 1900, height: 1400 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const opened = Date.now();
  await page.goto(`${url}?scenario=00-panel.json&stop=1`);
  await page.waitForFunction(() => window.siteStats.frames >= 1, null, { timeout: 20000 });
  const firstMs = Date.now() - opened;
  check('the first picture from disk', true, `${firstMs} ms after opening ${url}`);

  const pixels = await page.evaluate(() => {
    const c = document.getElementById('cockpit');
    return { w: c.width, h: c.height, data: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) };
  });
  const want = readPng(frame1Png);
  let differ = 0;
  if (pixels.w === want.w && pixels.h === want.h)
    for (let i = 0; i < want.rgba.length; i++) if (pixels.data[i] !== want.rgba[i]) differ++;
  check('the canvas of frame 1 is panelhost run\'s picture of it', pixels.w === want.w && pixels.h === want.h && differ === 0,
        `${pixels.w} x ${pixels.h} against ${want.w} x ${want.h}, ${differ} byte(s) differ`);

  await page.click('#pause');   // play on
  const t0 = Date.now();
  await page.waitForFunction(() => window.siteStats.frames >= 21, null, { timeout: 20000 });
  const ms = Date.now() - t0;
  check('frames advance while it plays', true, `20 frames in ${ms} ms (the scenario's clock: 55 ms a frame)`);

  // A click on the middle of the first mouse area of the first gauge that has one.
  const target = await page.evaluate(() => {
    const c = document.getElementById('cockpit');
    const r = c.getBoundingClientRect();
    const layout = JSON.parse(window.siteLayout());
    const g = layout.find((x) => x.areas.length > 0);
    const a = g.areas[0];
    return { gauge: g.name, x: r.left + (g.x + a.x + a.w / 2) * r.width / c.width,
             y: r.top + (g.y + a.y + a.h / 2) * r.height / c.height };
  });
  await page.mouse.click(target.x, target.y);
  const clicks = await page.evaluate(() => window.siteStats.clicks);
  check('a click on a mouse area reaches the module', clicks === 1, `${target.gauge}: ${clicks} click(s) taken`);

  await page.evaluate(([name]) => window.siteOpen('{"gauges": [', name), [badName]);
  const shown = await page.evaluate(() => window.siteStats.message);
  check('a scenario that does not parse shows panelhost run\'s message', shown === badMessage,
        `page: ${JSON.stringify(shown)}; panelhost run: ${JSON.stringify(badMessage)}`);
  check('no script errors', errors.length === 0, errors.join('; '));
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
