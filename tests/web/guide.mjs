// The pilot's guide written with --site (`panelhost guide --out DIR --site
// site` after `panelhost site --out DIR/site`), opened from disk in Debian's
// chromium: every gauge's section holds the gauge live, and a gauge with
// clickable areas, scrolled to, runs alone in its frame at its own size and
// takes a click on its area as the module's.
//
//   node guide.mjs GUIDE/index.html
import { chromium } from '../browser/node_modules/playwright-core/index.mjs';
import { pathToFileURL } from 'node:url';
import { resolve } from 'node:path';

const [guide] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
let failed = false;
function check(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failed = true;
}
try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(pathToFileURL(resolve(guide)).href);
  const sections = await page.evaluate(() => [...document.querySelectorAll('section.gauge')].map((s) => ({
    name: s.id, live: s.querySelector('iframe.live')?.getAttribute('src') ?? '', areas: !!s.querySelector('ol.areas') })));
  const without = sections.filter((s) => s.live !== `site/index.html?gauge=${s.name}`).map((s) => s.name);
  check('every gauge\'s section holds the gauge live', sections.length > 0 && without.length === 0,
        `${sections.length} sections${without.length ? '; without: ' + without.join(', ') : ''}`);

  // The last gauge with areas (the frames above it stay unloaded: lazy).
  const target = sections.filter((s) => s.areas).pop();
  await page.locator(`#${target.name} iframe.live`).scrollIntoViewIfNeeded();
  const frame = await (await page.locator(`#${target.name} iframe.live`).elementHandle()).contentFrame();
  await frame.waitForFunction(() => window.siteStats && window.siteStats.frames >= 2, null, { timeout: 30000 });
  const seen = await frame.evaluate(() => {
    const c = document.getElementById('cockpit');
    const g = JSON.parse(window.siteLayout()).find((x) => x.name === new URLSearchParams(location.search).get('gauge'));
    const r = c.getBoundingClientRect();
    const a = g.areas[0];
    return { w: c.width, h: c.height, gw: g.w, gh: g.h, x: r.left + (a.x + a.w / 2) * r.width / c.width,
             y: r.top + (a.y + a.h / 2) * r.height / c.height, message: window.siteStats.message };
  });
  check(`${target.name} runs alone at its own size`, seen.w === seen.gw && seen.h === seen.gh && !seen.message,
        `canvas ${seen.w} x ${seen.h}, the gauge ${seen.gw} x ${seen.gh}${seen.message ? '; ' + seen.message : ''}`);
  const box = await (await page.locator(`#${target.name} iframe.live`).elementHandle()).boundingBox();
  await page.mouse.click(box.x + seen.x, box.y + seen.y);
  await frame.waitForFunction(() => window.siteStats.clicks >= 1, null, { timeout: 10000 }).catch(() => {});
  const clicks = await frame.evaluate(() => window.siteStats.clicks);
  check(`a click on ${target.name}'s first area in the guide reaches the module`, clicks === 1, `${clicks} click(s) taken`);
  check('no script errors', errors.length === 0, errors.join('; '));
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
