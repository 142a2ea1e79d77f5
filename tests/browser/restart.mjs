// Restart from the page, in a real browser, on a JSBSim flight served live
// (`panelhost serve --flight SCRIPT.xml`, started by
// scripts/checks/56-browser-flight.sh): once the flight has flown a few
// seconds, the page's Restart button starts it again, and the pictures'
// flight time starts again from 0. The check's shell sees that the JSBSim it
// started was stopped and a fresh one flies.
//
//   node restart.mjs URL
import { chromium } from 'playwright-core';

const [url] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
let failed = false;
function check(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failed = true;
}
const page = await browser.newPage({ bypassCSP: true, viewport: { width: 1600, height: 1000 } });
page.on('pageerror', (e) => check('no script error on the page', false, String(e)));
await page.goto(url);
const flown = () => page.evaluate(() => (window.panelStats.source ? window.panelStats.source.flight_ms : null));
await page.waitForFunction(() => window.panelStats.source && window.panelStats.source.flight_ms >= 3000, null, { timeout: 60000 });
check('Restart is offered for a JSBSim flight', await page.locator('#restart').isEnabled());
const before = await flown();
await page.locator('#restart').click();
// JSBSim takes a second or two to start again; the frames wait for it.
await page.waitForFunction((t) => window.panelStats.source && window.panelStats.source.flight_ms < t, before, { timeout: 60000 })
  .catch(() => {});
const after = await flown();
check('the flight starts again from its beginning', after < before && after < 2000, `flight time ${before} ms, then ${after} ms`);
await page.waitForFunction((t) => window.panelStats.source.flight_ms > t + 1000, after, { timeout: 60000 }).catch(() => {});
const on = await flown();
check('and flies on', on > after + 1000, `${after} ms, then ${on} ms`);
await browser.close();
process.exit(failed ? 1 : 0);
