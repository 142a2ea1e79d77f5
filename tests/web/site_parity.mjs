// The static site (build/web/web/site/) in Debian's chromium, against
// panelhost on Linux: the page plays each scenario (with its recorded flight,
// if given) from start to end through its own drawing (window.siteRecord),
// and its trace, exported as JSON Lines, equals `panelhost run --trace`'s
// line for line (under a flight, as traces.mjs says); its canvas, read back, is pixel-equal (the SHA-256 of its
// RGBA bytes) to each PNG `panelhost run --frames DIR --panel` wrote; the
// sound it hands WebAudio equals the samples of `run --audio`'s WAV.
//
//   node site_parity.mjs SITE_DIR SCENARIO,FLIGHT,TRACE,FRAMES_DIR,WAV ...
//
// FLIGHT is empty for none. Prints a line a scenario; exits 1 naming what differs.
import { chromium } from '../browser/node_modules/playwright-core/index.mjs';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { resolve } from 'node:path';
import { readPng } from './png.mjs';
import { compareTraces } from './traces.mjs';

const [site, ...runs] = process.argv.slice(2);
if (runs.length === 0) {
  console.error('usage: node site_parity.mjs SITE_DIR SCENARIO,FLIGHT,TRACE,FRAMES_DIR,WAV ...');
  process.exit(2);
}
const url = pathToFileURL(resolve(site, 'index.html')).href;
const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The data chunk of a WAV `run --audio` wrote.
function wavData(path) {
  const b = readFileSync(path);
  for (let at = 12; at + 8 <= b.length; at += 8 + b.readUInt32LE(at + 4))
    if (b.toString('latin1', at, at + 4) === 'data') return b.subarray(at + 8, at + 8 + b.readUInt32LE(at + 4));
  throw new Error(`${path}: no data chunk: not a WAV file`);
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
let failed = false;
try {
  for (const run of runs) {
    const [scenario, flight, tracePath, framesDir, wav] = run.split(',');
    const pngs = new Map(readdirSync(framesDir).filter((f) => /^panel-\d+\.png$/.test(f))
      .map((f) => [Number(f.slice(6, -4)), `${framesDir}/${f}`]));
    const page = await browser.newPage({ viewport: { width: 1900, height: 1400 } });
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    const query = `?scenario=${encodeURIComponent(scenario)}&stop=1` + (flight ? `&flight=${encodeURIComponent(flight)}` : '');
    await page.goto(url + query);
    await page.waitForFunction(() => window.siteStats.ready && (window.siteStats.frames >= 1 || window.siteStats.message),
                               null, { timeout: 30000 });
    const got = await page.evaluate((frames) => window.siteRecord(frames), [...pngs.keys()]);
    await page.close();
    const problems = [];
    if (got.message) problems.push(`the page said: ${got.message}`);
    const traces = compareTraces(tracePath, (got.lines || '').split('\n').filter((l) => l !== ''), Boolean(flight),
                                 'chromium');
    problems.push(...traces.problems);
    let equalPictures = 0;
    for (const [n, png] of pngs) {
      const want = readPng(png);
      const digest = sha(want.rgba);
      if (got.digests?.[n] === digest) equalPictures++;
      else problems.push(`frame ${n}: the canvas ${got.digests?.[n] ? 'differs from' : 'was not drawn for'} ${png}`);
    }
    const sound = wav ? wavData(wav) : null;
    const soundEqual = !sound || (got.audio === sha(sound) && got.audioFrames * 4 === sound.length);
    if (!soundEqual)
      problems.push(`sound: ${got.audioFrames} frames, SHA-256 ${got.audio}; ${wav}: ${sound.length / 4} frames, ${sha(sound)}`);
    if (errors.length) problems.push(`script errors: ${errors.join('; ')}`);
    console.log(`${problems.length ? 'FAIL' : 'ok  '} ${scenario}${flight ? ' --flight ' + flight : ''} in chromium: ` +
                `${got.frames} frames in ${((got.ms || 0) / 1000).toFixed(1)} s; trace ${traces.equal} of ${traces.linux} ` +
                `lines equal${traces.explained ? ' (' + traces.explained + ')' : ''}; ${equalPictures} of ${pngs.size} canvases pixel-equal` +
                (sound ? `; sound ${got.audioFrames} frames ${soundEqual ? 'sample-equal' : 'DIFFERS'}` : ''));
    for (const p of problems.slice(0, 5)) console.log(`  DIFFERENCE ${p}`);
    if (problems.length > 5) console.log(`  ... ${problems.length - 5} more`);
    if (problems.length) failed = true;
  }
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
