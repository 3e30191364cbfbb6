// Employee records as an employer and the new employee meet them in the browser: a new
// employee added with its initial web password, a field of the record changed and found
// in the change log (read back with a second DBF reader), each settings tab opened from the
// record page with a change saved and shown again, and the employee's own sign-in with the
// initial password, the change of it, and a sign-in with the new one.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe } from 'node:test';

import { Road, clickAndLoad, pageText, signIn, watchedPage } from './lib/road.mjs';
import { readDbf, screenshot } from './lib/site.mjs';

// The alert box's messages: every box the page's pop-up routine opens (the record page's
// reminder opens a second after the page is ready, the others at once), each read and
// closed with its first button. The boxes are counted in the routine itself, so a slow
// machine makes the walk wait for a late box rather than step past it.
async function closeBoxes(page) {
  const boxes = await page.evaluate(() =>
    ['PagePopUps', 'TabPopUps']
      .map((name) => (typeof window[name] === 'function' ? String(window[name]) : ''))
      .join('\n')
      .split(/\bSexy\.\w+\(/).length - 1);
  const texts = [];
  const box = page.locator('#sexy-box');
  while (texts.length < boxes) {
    await box.waitFor({ state: 'visible' });
    texts.push((await box.locator('.sexy-body').innerText()).replace(/\s+/g, ' '));
    await box.locator('button').first().click();
  }
  return texts;
}

describe('employee records and the employee sign-in', () => {
  const road = new Road();
  let page;
  let broken;
  let number; // the new employee's
  let initial; // its initial password

  before(async () => {
    ({ page, broken } = await road.open());
  });
  after(() => road.close());

  road.step('a new employee is added and given an initial web password', async () => {
    await signIn(page, road.site, { name: 'ADMIN', password: 'ADMIN1' });
    assert.equal(await page.title(), 'Wagora Web - Main Menu');
    await clickAndLoad(page, page.locator('img[alt="New employee"]'));
    assert.equal(await page.title(), 'Wagora WEB - New Employe Data');
    assert.match((await closeBoxes(page)).join(' '), /REMINDER/);
    await screenshot(page, 'new-employee');
    const form = page.locator('form[name="oldempl"]');
    await form.locator('input[name="First"]').fill('Lena');
    await form.locator('input[name="Last"]').fill('Frost');
    await form.locator('input[name="Address"]').fill('77 Birch Way');
    await form.locator('input[name="City"]').fill('Fresno');
    await form.locator('input[name="State"]').fill('CA');
    await form.locator('input[name="SSN"]').fill('321 54 9876');
    await form.locator('input[name="Payrate"]').fill('19.25');
    await clickAndLoad(page, form.locator('input[name="AllSave"]').first());
    const said = (await closeBoxes(page)).join(' ');
    const added = /FROST, LENA is employee number (\d{4})\..*initial password (\w{8})/.exec(said);
    assert.ok(added, said);
    [, number, initial] = added;
    // The form is empty again, with the pay rate just used.
    assert.equal(await form.locator('input[name="First"]').inputValue(), '');
    assert.equal(await form.locator('input[name="Payrate"]').inputValue(), '19.25');
    const master = readDbf(path.join(road.site.dataDir, 'ABC_MAST.dbf'));
    const row = master.find((r) => r.EMP_NO === number);
    assert.equal(row.NAME, 'FROST, LENA');
    assert.equal(row.SSN, '321-54-9876');
    assert.ok(!row.WEB_PASS.includes(initial), 'the initial password is kept one-way');
  });

  road.step('a change of the record is saved and written to the change log', async () => {
    await clickAndLoad(page, page.locator('img[alt="Main menu"]').first());
    await clickAndLoad(page, page.locator('img[alt="Change employee"]'));
    assert.equal(await page.title(), 'Wagora WEB - Change Employe Data');
    await closeBoxes(page);
    const list = page.locator('form[name="myempl"] select[name="getSSN"]');
    const entry = await list.locator('option', { hasText: `(${number})` }).getAttribute('value');
    await Promise.all([page.waitForEvent('load'), list.selectOption(entry)]);
    await closeBoxes(page);
    const form = page.locator('form[name="oldempl"]');
    assert.equal(await form.locator('input[name="Emp_no"]').inputValue(), number);
    assert.equal(await form.locator('input[name="First1"]').inputValue(), 'LENA');
    await screenshot(page, 'employee-record');
    await form.locator('input[name="City"]').fill('Clovis');
    await clickAndLoad(page, form.locator('input[name="AllSave"]').first());
    await closeBoxes(page);
    assert.equal(await page.locator('form[name="oldempl"] input[name="City"]').inputValue(), 'Clovis');
    const changes = readDbf(path.join(road.site.dataDir, 'ABC_CHGS.dbf'));
    const row = changes.find((c) => c.EMP_NO === number && c.DESCRIPT.startsWith('Employee CITY ('));
    assert.ok(row, JSON.stringify(changes.slice(-3)));
    assert.equal(row.OLDVALUE, 'FRESNO');
    assert.equal(row.NEWVALUE, 'Clovis');
    assert.equal(row.USRNAME, 'ADMIN');
    assert.equal(row.WAGO_WEB, 'W');
    // The tab row leads on to the employee's settings.
    assert.ok(await page.locator('a[href*="regionlevy.dll?"]').count());
  });

  // From the record page to a tab of the employee, and back.
  const openTab = async (program) => {
    await clickAndLoad(page, page.locator(`a[href*="${program}.dll?"]`).first());
    await closeBoxes(page);
  };
  const save = async (form) => {
    await clickAndLoad(page, page.locator(`form[name="${form}"] input[name="AllSave"]`).first());
    assert.deepEqual(await closeBoxes(page), [], 'nothing refused');
  };
  const masterRow = () => readDbf(path.join(road.site.dataDir, 'ABC_MAST.dbf')).find((r) => r.EMP_NO === number);

  road.step('each settings tab opens on the employee, saves a change and shows it again', async () => {
    await openTab('regionlevy');
    assert.equal(await page.title(), 'Orlenta, Inc - TAX STATES / EXEMPT');
    assert.equal(await page.locator('form[name="regionlevy"] input[name="Emp_no"]').inputValue(), number);
    await screenshot(page, 'tab-tax');
    await page.locator('form[name="regionlevy"] input[name="FICA"]').check();
    await page.locator('form[name="regionlevy"] select[name="Citizen"]').selectOption('US Citizen');
    await save('regionlevy');
    assert.ok(await page.locator('form[name="regionlevy"] input[name="FICA"]').isChecked());
    assert.equal(masterRow().TAXOPTIONS, 'NYNNNNNNNNN');
    assert.equal(masterRow().CITIZEN, 'US Citizen');

    // The W-4 tab is on the record page's tab row (and its own) only.
    assert.equal(await page.locator('a[href*="withholdform.dll?"]').count(), 0);
    await openTab('staffedit');
    await openTab('withholdform');
    assert.equal(await page.title(), 'Wagora Web - 2020 W-4 Form');
    const w4 = page.locator('form[name="offsetdesk"]');
    await w4.locator('input[name="w4-1"]').check();
    await w4.locator('input[name="w4-3"]').fill('2000');
    await screenshot(page, 'tab-w4');
    await save('offsetdesk');
    assert.equal(await page.locator('form[name="offsetdesk"] input[name="w4-3"]').inputValue(), '2000.00');

    await openTab('depositsetup');
    assert.equal(await page.title(), 'Orlenta, Inc - DIRECT DEPOSITS');
    const dep = page.locator('form[name="depositsetup"]');
    await dep.locator('input[name="r1c1"]').fill('Valley Credit Union');
    await dep.locator('input[name="r1c2"]').fill('121000358');
    await dep.locator('input[name="r1c3"]').fill('77001234');
    await dep.locator('input[name="r1c4"]').fill('S');
    await dep.locator('input[name="r1c5"]').fill('100');
    await dep.locator('input[name="r1c5"]').blur();
    await screenshot(page, 'tab-deposits');
    await save('depositsetup');
    assert.equal(await page.locator('form[name="depositsetup"] input[name="r1c3"]').inputValue(), '77001234');
    assert.equal(masterRow().DP1, 'Valley Credit Union  121000358 77001234          S 100     0.00');

    await openTab('offsetdesk');
    assert.equal(await page.title(), 'Wagora WEB - Deductions / Reimbursement');
    const ded = page.locator('form[name="offsetdesk"]');
    await ded.locator('select[name="aray2"]').selectOption('Amount');
    await ded.locator('input[name="nnDed2"]').fill('12.50');
    await screenshot(page, 'tab-deductions');
    await save('offsetdesk');
    assert.equal((await page.locator('form[name="offsetdesk"] input[name="nnDed2"]').inputValue()).trim(), '12.50');
    assert.equal(masterRow().DED2, 12.5);
    assert.equal(masterRow().PCNTOF, 'A');  // slot 2; the reader trims the blank of slot 1

    await openTab('sidewage');
    assert.equal(await page.title(), 'Wagora Web - Other Pay');
    assert.match(await pageText(page), /standing pay items/);
    // The older state tax tab has no link of its own; it takes the tax tab's page state.
    const taxLink = await page.locator('a[href*="regionlevy.dll?"]').first().getAttribute('href');
    await page.goto(new URL(taxLink.replace('regionlevy.dll', 'leavebook.dll'), page.url()).href);
    await closeBoxes(page);
    assert.equal(await page.title(), 'Orlenta, Inc - TAX STATES / EXEMPT');
    assert.equal(await page.locator('form[name="regionlevy"] input[name="Emp_no"]').inputValue(), number);
    await screenshot(page, 'tab-tax-old');
    await openTab('staffedit');
    assert.equal(await page.title(), 'Wagora WEB - Change Employe Data');
    assert.equal(await page.locator('form[name="oldempl"] input[name="Emp_no"]').inputValue(), number);
  });

  road.step('the employee signs in with the initial password and chooses a new one', async () => {
    ({ page } = await watchedPage(road.browser, broken));
    await signIn(page, road.site, { name: `ABC${number}`, password: initial.toLowerCase(), employee: true });
    assert.equal(await page.title(), 'Wagora Web - EMPLOYEE Main Screen');
    const change = page.locator('form[name="testform1"]');
    assert.ok(await change.count(), await pageText(page));
    assert.equal(await page.locator('form[name="catalogdesk"]').count(), 0);
    await screenshot(page, 'employee-new-password');
    await change.locator('input[name="UserPasswordE"]').fill('Frost2026');
    await clickAndLoad(page, change.locator('input[name="logbutton"]'));
    assert.equal(await page.title(), 'Wagora Web - EMPLOYEE Main Screen');
    assert.match(await pageText(page), /FROST, LENA/);
    assert.ok(await page.locator('form[name="catalogdesk"]').count());
    await screenshot(page, 'employee-menu');
  });

  road.step('the new password signs in, the initial one no longer', async () => {
    await signIn(page, road.site, { name: `ABC${number}`, password: initial, employee: true });
    assert.equal(await page.title(), 'Wagora Web - INFORMATION');
    assert.match(await pageText(page), /PASSWORD NOT FOUND FOR EMPLOYEE ID!/);
    await signIn(page, road.site, { name: `ABC${number}`, password: 'frost2026', employee: true });
    assert.equal(await page.title(), 'Wagora Web - EMPLOYEE Main Screen');
    assert.ok(await page.locator('form[name="catalogdesk"]').count());
    // Log off from the employee's menu.
    await clickAndLoad(page, page.locator('a[href*="portalexit.dll?"]').first());
    assert.match(await page.title(), /Loging Off/);
  });

  road.step('every picture and page of these walks is served', () => {
    assert.deepEqual([...broken].sort(), []);
  });
});
