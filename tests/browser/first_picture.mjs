// How soon a viewer sees the cockpit: the page opened in Debian's chromium
// against a running `panelhost serve`, from the navigation to the first
// picture drawn on the canvas, with nothing kept by the browser (a fresh
// profile: the renderer, the bitmaps and the layout fetched) and again with
// them kept (the same profile, the page opened anew). A measurement, not a
// check.
//
//   node first_picture.mjs URL [TIMES] [WIRE]
//
// WIRE: answers (the page's default) or pictures. Prints one JSON object:
// the median and slowest milliseconds of TIMES openings each way.
import { chromium } from 'playwright-core';

const [url, timesArg, wireArg] = process.argv.slice(2);
const times = Number(timesArg || 5);
const wire = wireArg || 'answers';
if (!url || !(times > 0) || !['answers', 'pictures'].includes(wire)) {
  console.error('usage: node first_picture.mjs URL [TIMES] [answers|pictures]');
  process.exit(2);
}
const address = wire === 'pictures' ? url + (url.includes('?') ? '&' : '?') + 'wire=pictures' : url;
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
// Milliseconds from navigating to the first picture drawn.
async function open(page) {
  const t0 = Date.now();
  await page.goto(address);
  await page.waitForFunction(() => window.panelStats.framesShown > 0, null, { timeout: 60000 });
  const ms = Date.now() - t0;
  const shown = await page.evaluate(() => window.panelStats.wire);
  if (shown !== wire) { console.error(`first picture: the page shows ${shown}, not ${wire}`); process.exit(1); }
  return ms;
}
const cold = [], kept = [];
try {
  for (let i = 0; i < times; ++i) {
    const context = await browser.newContext({ bypassCSP: true });
    cold.push(await open(await context.newPage()));
    kept.push(await open(await context.newPage()));
    await context.close();
  }
} finally {
  await browser.close();
}
console.log(JSON.stringify({ wire, times, nothing_kept_ms: { median: median(cold), slowest: Math.max(...cold) },
                             files_kept_ms: { median: median(kept), slowest: Math.max(...kept) } }));
