// The company administrator manages the web users in the browser: the list, a new user
// limited to one department, the user signing in at once and seeing only the employees
// of that department in the payroll, and a refused save that keeps what was typed.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { Road, clickAndLoad, openPayroll, pageText, signIn } from './lib/road.mjs';
import { readDbf, screenshot } from './lib/site.mjs';

const TITLE = 'Wagora WEB - Payroll Reports';

describe('web-user administration', () => {
  const road = new Road();
  let page;
  let dialogs;
  let broken;

  before(async () => {
    ({ page, dialogs, broken } = await road.open());
  });
  after(() => road.close());

  const form = () => page.locator('form[name="payroll"]');
  const press = (button) => clickAndLoad(page, form().locator(`input[name="${button}"]`));
  // The message the page opens with, in the alert box.
  const alertText = async () => {
    const box = page.locator('#sexy-box');
    return (await box.count()) ? box.innerText() : '';
  };

  road.step('the administrator opens the list of users', async () => {
    await signIn(page, road.site, { name: 'ADMIN', password: 'ADMIN1' });
    await clickAndLoad(page, page.locator('img[alt="User administration"]'));
    assert.equal(await page.title(), TITLE);
    const text = await pageText(page);
    assert.match(text, /NAME Rights Admin/);
    assert.match(text, /0 ADMINISTRATOR Access and Rights YES/);
    await screenshot(page, 'accountadmin');
  });

  road.step('a new user of the Delivery department', async () => {
    await press('usrnew');
    await form().locator('input[name="fullname"]').fill('Kim Driver');
    await form().locator('select[name="acrights"]').selectOption('4 Enter Payroll Hours only');
    await form().locator('input[name="phonenum"]').fill('(916) 555-0177');
    await form().locator('input[name="tusername"]').fill('kim');
    await form().locator('input[name="tpassword"]').fill('Deliver2');
    await press('usrsaveNew');
    assert.equal(await alertText(), '');
    assert.match(await pageText(page), /Kim Driver 4 Enter Payroll Hours only \.\.\./);

    await press('usrchange');
    await press('usrdepartment');
    assert.equal(await page.title(), 'Wagora WEB - Deductions Data');
    await page.locator('input[name="0015"]').check();
    await screenshot(page, 'accountadmin-departments');
    await press('fromSetupDept');
    assert.equal(await page.title(), TITLE);
    assert.match(await pageText(page), /Departments: Delivery /);

    const users = readDbf(path.join(road.site.dataDir, 'webusers.dbf'));
    const kim = users.filter((u) => u.CONTACT === 'Kim Driver');
    assert.equal(kim.length, 1);
    assert.equal(kim[0].DEPT_ACC, '0015');
    assert.equal(kim[0].RIGHTS, '4');
  });

  road.step('a name and password another user has are refused, and what was typed stays', async () => {
    await press('usrnew');
    await form().locator('input[name="fullname"]').fill('Second Ann');
    await form().locator('input[name="tusername"]').fill('ANN');
    await form().locator('input[name="tpassword"]').fill('ANN1');
    await press('usrsaveNew');
    assert.match(await alertText(), /Username AND Password allready exist, cannot be used !/);
    await page.getByRole('button', { name: 'OK' }).click();
    assert.equal(await form().locator('input[name="fullname"]').inputValue(), 'Second Ann');
    assert.equal(await form().locator('input[name="tpassword"]').inputValue(), '');
    // The page's own check of the characters.
    const before = dialogs.length;
    await form().locator('input[name="tusername"]').fill('a b');
    await form().locator('input[name="tusername"]').blur();
    assert.deepEqual(dialogs.slice(before), ['only A-Z, a-z and 0-9 allowed!']);
    assert.equal(await form().locator('input[name="tusername"]').inputValue(), 'ab');
  });

  road.step('the new user signs in and sees only the Delivery employees', async () => {
    await page.goto(road.site.url('/velnor.htm'));
    await signIn(page, road.site, { name: 'KIM', password: 'deliver2' });
    assert.equal(await page.title(), 'Wagora Web - Main Menu');
    await openPayroll(page, 'B');
    const names = await form().locator('input[name^="aa0"]').evaluateAll((l) => l.map((e) => e.value));
    assert.ok(names.length > 0, 'no payroll lines');
    const master = readDbf(path.join(road.site.dataDir, 'ABC_MAST.dbf'));
    const delivery = new Set(master.filter((m) => Number(m.DEPT) === 15).map((m) => m.EMP_NO));
    for (const n of names) {
      const emp = /^\((\w+)\)/.exec(n)[1];
      assert.ok(delivery.has(emp), `${n} is not of the Delivery department`);
    }
    assert.ok(!(await pageText(page)).includes('BAKER, MARY'));
  });

  it('every picture and page on the way is served', () => {
    assert.deepEqual([...broken].sort(), []);
  });
});
