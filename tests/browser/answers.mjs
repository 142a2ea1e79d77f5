// The cockpit drawn in the page from the module's answers (wire protocol 2,
// the page's own WebAssembly renderer) against the pictures (protocol 1) of
// the same frames: a scenario plays, and at each frame it is held at the
// canvas of both pages must be pixel-equal. With WebAssembly switched off
// the page says so and shows the pictures.
//
//   node answers.mjs PANELHOST SCENARIO.json HOLDS OUT_DIR
//
// HOLDS: how many frames to hold at and compare (each a few frames apart).
// Writes answers.json to OUT_DIR with the frames compared, the pixels that
// differ and the bytes a frame each viewer was sent; exits non-zero if any differ.
import { chromium } from 'playwright-core';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServe, stopServe } from './serve.mjs';

const [panelhost, scenario, holdsArg, out] = process.argv.slice(2);
const holds = Number(holdsArg || 5);
mkdirSync(out, { recursive: true });
let failed = false;
function check(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failed = true;
}

const server = await startServe(panelhost, [scenario]);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const report = { scenario, frames: [] };
try {
  const open = async (wire, options = {}) => {
    const page = await (await browser.newContext({ bypassCSP: true, ...options })).newPage();
    await page.goto(server.url + (server.url.includes('?') ? '&' : '?') + 'wire=' + wire);
    return page;
  };
  const answers = await open('answers');
  answers.on('pageerror', (e) => console.log('answers page: ' + e.message));
  await answers.waitForFunction(() => window.panelStats.wire === 'answers' && window.panelStats.framesShown > 2,
                                null, { timeout: 30000 }).catch(async (e) => {
    console.log(await answers.evaluate(() => JSON.stringify({ wire: window.panelStats.wire, note: window.panelStats.wireNote,
      shown: window.panelStats.framesShown, received: window.panelStats.framesReceived })));
    throw e;
  });
  const pictures = await open('pictures');
  check('the page draws the answers with its WebAssembly renderer', true);
  await pictures.waitForFunction(() => window.panelStats.framesShown > 2, null, { timeout: 30000 });
  const shownAt = (page, frame) => page.waitForFunction((f) => window.panelStats.lastFrame === f, frame, { timeout: 20000 });
  for (let i = 0; i < holds; ++i) {
    await answers.evaluate(() => window.panelSend({ pause: true }));
    await answers.waitForFunction(() => window.panelStats.state && window.panelStats.state.paused, null, { timeout: 10000 });
    const frame = await answers.evaluate(() => window.panelStats.state.frame);
    await shownAt(answers, frame);
    await shownAt(pictures, frame);
    const { w, h } = await answers.evaluate(() => ({ w: window.panelStats.hello.width, h: window.panelStats.hello.height }));
    // Each page's canvas summed up in the page (SHA-256 of its RGB), the
    // pixels themselves fetched only when they differ.
    const digest = (page) => page.evaluate(async ([w, h]) => {
      const d = await window.panelPixels(0, 0, w, h);
      const sum = new Uint8Array(await crypto.subtle.digest('SHA-256', d));
      return Array.from(sum).map((b) => b.toString(16).padStart(2, '0')).join('');
    }, [w, h]);
    const [a, p] = await Promise.all([digest(answers), digest(pictures)]);
    report.frames.push({ frame, pixels: w * h, equal: a === p });
    check(`frame ${frame}: the answers' canvas is the pictures' pixel for pixel (${w} x ${h})`, a === p,
          a === p ? '' : 'the canvases differ');
    await answers.evaluate(() => window.panelSend({ pause: false }));
    await answers.waitForFunction((f) => window.panelStats.lastFrame >= f + 7, frame, { timeout: 20000 });
  }
  for (const [name, page] of [['answers', answers], ['pictures', pictures]]) {
    const s = await page.evaluate(() => ({ bytes: window.panelStats.bytes, frames: window.panelStats.framesReceived }));
    report[name] = s;
    console.log(`     ${name}: ${s.frames} messages, ${Math.round(s.bytes / Math.max(s.frames, 1))} bytes each on average`);
  }
  // The page's own address, nothing asked: the answers, drawn by the page.
  const byDefault = await (await browser.newContext({ bypassCSP: true })).newPage();
  await byDefault.goto(server.url);
  await byDefault.waitForFunction(() => window.panelStats.framesShown > 2, null, { timeout: 30000 });
  const defaultWire = await byDefault.evaluate(() => window.panelStats.wire);
  check('the page opened without ?wire draws the answers', defaultWire === 'answers', defaultWire);
  // No WebAssembly: the page says so and shows pictures.
  const ctx = await browser.newContext({ bypassCSP: true });
  await ctx.addInitScript(() => { delete globalThis.WebAssembly; });
  const plain = await ctx.newPage();
  await plain.goto(server.url);
  await plain.waitForFunction(() => window.panelStats.framesShown > 2, null, { timeout: 30000 });
  const { wire, note, shownNote } = await plain.evaluate(() => ({ wire: window.panelStats.wire,
    note: window.panelStats.wireNote, shownNote: document.getElementById('wire-note').hidden ? '' : document.getElementById('wire-note').textContent }));
  check('without WebAssembly the page shows pictures', wire === 'pictures', wire);
  check('and says why above the cockpit', /WebAssembly/.test(shownNote || ''), `${note} / shown: '${shownNote}'`);
} finally {
  writeFileSync(join(out, 'answers.json'), JSON.stringify(report, null, 1));
  await browser.close();
  await stopServe(server);
}
process.exit(failed ? 1 : 0);
