// Makes the README's pictures of the page: a game under way with a save in the panel, on a
// desktop and on a phone's width. Usage: node screenshot.mjs SITE FOLDER
import { join, resolve } from 'node:path';
import { start, openPage, ready, typeLines } from '../tests/web/browser.mjs';

const [site, folder] = process.argv.slice(2).map((path) => resolve(path));
const chromium = await start(site);
for (const [name, width, height] of [['web-desktop.png', 1100, 720], ['web-phone.png', 360, 740]]) {
  const { page } = await openPage(chromium);
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  await page.reload();
  await ready(page);
  await typeLines(page, ['1', '丸亀屋', '2', '100', 'x', '8', 'marugame.sav']);
  await page.keyboard.type('1');
  await page.waitForFunction(() => document.querySelector('#save-list a') !== null);
  await new Promise((done) => setTimeout(done, 500));
  await page.screenshot({ path: join(folder, name), fullPage: name === 'web-phone.png' });
  await page.close();
}
await chromium.close();
