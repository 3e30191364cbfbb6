// The ways into the portal and out of it, as a person meets them in the browser: a
// wrong password, the demo site, bureau staff with a client code, log-off back to the
// start page each came from, and the pause after too many wrong passwords.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { Road, clickAndLoad, pageText, signIn, watchedPage } from './lib/road.mjs';
import { screenshot } from './lib/site.mjs';

const MENU = 'Wagora Web - Main Menu';

describe('signing in and off', () => {
  const road = new Road();
  let site;
  let page;
  let broken; // over all tabs

  before(async () => {
    ({ page, broken } = await road.open());
    site = road.site;
  });
  after(() => road.close());
  // Each case starts in a new tab, with no page state of the one before.
  const fresh = async () => {
    await page.close();
    ({ page } = await watchedPage(road.browser, broken));
  };
  // Log-off from the menu: the page of the kind of sign-in, and its link back to the
  // start page it came from, on this server.
  const logOffTo = async (kind, start) => {
    await clickAndLoad(page, page.locator('a[href*="portalexit.dll?"]').first());
    assert.equal(await page.title(), `Wagora WEB - Loging Off ${kind}`);
    await clickAndLoad(page, page.locator(`a[href$="${start}"]`).first());
    assert.equal(page.url(), site.url(start));
  };
  const signInButton = () =>
    page.locator('form[name="testform"] input[type="image"], form[name="testform"] input[type="submit"]').first();
  const staffPasswordPage = async () => {
    await page.goto(site.url('/local.htm'));
    await clickAndLoad(page, page.locator('img[alt="Bureau staff sign-in"]'));
    await clickAndLoad(page, signInButton());
    assert.match(await page.title(), /Local User Login/);
  };

  it('a wrong password is refused and shows the menu to no one', async () => {
    await fresh();
    for (const [name, password] of [['ADMIN', 'ADMIN2'], ['ADMIN', ''], ['NOBODY', 'ADMIN1']]) {
      await signIn(page, site, { name, password });
      const title = await page.title();
      assert.match(title, /WRONG IDENTIFICATION/, `${name}/${password}: ${title}`);
      assert.doesNotMatch(await pageText(page), /Main Menu/);
      assert.equal(await page.locator('a[href*="portalexit.dll?"]').count(), 0);
    }
  });

  it('an employer signs in with the password in any case and logs off to the client start page', async () => {
    await fresh();
    await signIn(page, site, { name: 'admin', password: 'Admin1' });
    assert.equal(await page.title(), MENU);
    await logOffTo('B', '/velnor.htm');
  });

  it('the demo site signs in a demo user and logs off to the demo start page', async () => {
    await fresh();
    await page.goto(site.url('/velnord.htm'));
    await clickAndLoad(page, page.locator('img[alt="Try the demo"]'));
    await page.locator('input[name="UserID"]').fill('DEMO');
    await page.locator('input[name="UserPassword"]').fill('DEMO');
    await clickAndLoad(page, page.locator('form[name="testform"] input[name="logbutton"]'));
    assert.equal(await page.title(), MENU);
    assert.match(await pageText(page), /DEMO Client: /);
    await logOffTo('A', '/velnord.htm');
  });

  it('bureau staff sign in with their password and a client code, and log off to the staff start page', async () => {
    await fresh();
    await staffPasswordPage();
    await page.locator('input[name="pass"]').fill('staff1');
    await clickAndLoad(page, signInButton());
    assert.match(await page.title(), /Local User ID retreival/);
    await page.locator('input[name="haddendum"]').fill('abc');
    await clickAndLoad(page, signInButton());
    assert.equal(await page.title(), MENU);
    assert.match(await pageText(page), /Client: ACME BAKERY COMPANY/i);
    await logOffTo('C', '/local.htm');
  });

  it('a wrong staff password ends at the forced log-off page', async () => {
    await fresh();
    await staffPasswordPage();
    await page.locator('input[name="pass"]').fill('wrong');
    await clickAndLoad(page, signInButton());
    assert.match(await page.title(), /Forced Local User Log-off/);
    assert.equal(await page.locator('input[name="haddendum"]').count(), 0);
  });

  it('after five wrong passwords a user name is paused, with a page that says until when', async () => {
    await fresh();
    for (let i = 0; i < 5; i++) {
      await signIn(page, site, { name: 'CLERK', password: `WRONG${i}` });
      assert.match(await page.title(), /WRONG IDENTIFICATION/);
    }
    await signIn(page, site, { name: 'CLERK', password: 'CLERK1' });
    assert.equal(await page.title(), 'Wagora Web - Sign-in Paused');
    assert.match(await pageText(page), /too many failed sign-ins .* paused until \d\d:\d\d:\d\d/);
    assert.equal(await page.locator('a[href*="portalexit.dll?"]').count(), 0);
    await screenshot(page, 'signin-paused');
    await clickAndLoad(page, page.locator('img[alt="Home"]').first());
    assert.equal(page.url(), site.url('/velnor.htm'));
  });

  it('every picture and page of these sign-ins is served', () => {
    assert.deepEqual([...broken].sort(), []);
  });
});
