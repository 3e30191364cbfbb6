// The main road as an employer walks it in the browser: sign-in, main menu, the
// payroll chooser, the grid in the line and the detail layout, hours and a deduction
// entered and saved, the totals, the submit confirmation, the submit, and the export
// file that the bureau's desktop product picks up, read back with a second DBF reader.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { Road, clickAndLoad, mainMenuFromGrid, openPayroll, pageText, signIn } from './lib/road.mjs';
import { readDbf, screenshot } from './lib/site.mjs';

describe('main road of an employer', () => {
  const road = new Road();
  let page;
  let dialogs;
  let broken; // what the pages asked for and did not get

  before(async () => {
    ({ page, dialogs, broken } = await road.open());
  });
  after(() => road.close());

  // The line of one employee in the line layout, found by the hidden row name.
  const lineField = (field, emp) => page.locator(`form[name="payroll"] input[name="${field}${emp}"]`);
  let employee; // EMP_NO of the first line
  let payDate; // mm/dd/yy

  road.step('sign-in page and the main menu', async () => {
    await page.goto(road.site.url('/velnor.htm'));
    await clickAndLoad(page, page.locator('img[alt="Employer sign-in"]'));
    await clickAndLoad(page, page.locator('input[name="lemployer"]'));
    await screenshot(page, 'signin');
    await page.locator('input[name="UserID"]').fill('ADMIN');
    await page.locator('input[name="UserPassword"]').fill('ADMIN1');
    await clickAndLoad(page, page.locator('form[name="testform"] input[name="logbutton"]'));
    assert.equal(await page.title(), 'Wagora Web - Main Menu');
    const text = await pageText(page);
    assert.match(text, /Client: ACME BAKERY COMPANY/i);
    // The typed password is in no field of the menu.
    const values = await page.locator('input').evaluateAll((l) => l.map((e) => e.value.toUpperCase()));
    assert.ok(!values.includes('ADMIN1'));
    await screenshot(page, 'menu');
  });

  road.step('chooser and the grid in the line layout: hours entered and saved', async () => {
    await openPayroll(page, 'B');
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
    const rowName = await page.locator('form[name="payroll"] input[name="aa00001"]').getAttribute('value');
    employee = /^\((\w+)\)/.exec(rowName)[1];
    payDate = await page.locator('form[name="payroll"] input[name="hworkdate"]').getAttribute('value');
    assert.match(payDate, /^\d\d\/\d\d\/\d\d$/);
    await screenshot(page, 'grid-line');

    await lineField('Hours', employee).fill('35');
    await lineField('HrsOT', employee).fill('2.5');
    await lineField('HrsOT', employee).blur();
    const before = dialogs.length;
    await clickAndLoad(page, page.locator('form[name="payroll"] input[name="refresh"]').first());
    // The line layout says nothing after a good save, only when it failed.
    assert.deepEqual(dialogs.slice(before), []);
    assert.equal(await lineField('Hours', employee).inputValue(), '35.00');
    assert.equal(await lineField('HrsOT', employee).inputValue(), '2.50');
    // The gross the server worked out: 35 x 30.25 + 2.5 x 45.375, to the cent.
    assert.match(await pageText(page), /BAKER, MARY W 30\.250 1172\.19 /);
  });

  road.step('grid in the detail layout: a deduction entered and saved', async () => {
    await mainMenuFromGrid(page);
    assert.equal(await page.title(), 'Wagora Web - Main Menu');
    await openPayroll(page, 'A');
    const form = page.locator('form[name="payroll"]');
    // The first employee is shown, with what the line layout saved.
    assert.equal(await form.locator('input[name="Hours"]').inputValue(), '35.00');
    assert.equal(await form.locator('input[name="Hrsot"]').inputValue(), '2.50');
    await screenshot(page, 'grid-detail');
    // GARNISH, an ordinary deduction of company ABC, is slot 5.
    assert.match(await pageText(page), /GARNISH/);
    await form.locator('input[name="Units5"]').fill('25');
    await form.locator('input[name="Units5"]').blur();
    await clickAndLoad(page, form.locator('input[name="refresh"]').first());
    // The detail layout confirms a save in its own message box.
    await page.getByText('Employee data saved properly').waitFor();
    await page.getByRole('button', { name: 'OK' }).click();
    assert.equal(await page.locator('form[name="payroll"] input[name="Units5"]').inputValue(), '25.00');
  });

  road.step('totals', async () => {
    await clickAndLoad(page, page.locator('form[name="tallyview"] input[name="refresh"]'));
    assert.equal(await page.title(), 'Wagora WEB - Payroll Totals');
    const text = await pageText(page);
    assert.ok(text.includes(`Pay Date: ${payDate}`), text);
    // Both weekly lines: 1172.19 entered above and 1035.00 (40 x 25.75 with its
    // standing deductions); 77.50 hours; the deduction in its column.
    for (const figure of ['77.50', '2207.19', 'Overtime_Hours 2.50', 'GARNISH 25.00'])
      assert.ok(text.includes(figure), `${figure} not on the totals page: ${text}`);
    await screenshot(page, 'totals');
    await clickAndLoad(page, page.locator('img[alt="Back to payroll"]'));
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
  });

  road.step('submit confirmation and submit: the export file in the data folder', async () => {
    await clickAndLoad(page, page.locator('form[name="payroll"] input[name="batchsend"]').first());
    assert.equal(await page.title(), 'Wagora WEB - Exporting the Payroll Data');
    const [mm, dd] = payDate.split('/');
    const file = `ABC_${mm}${dd}.RDY`;
    assert.match(await pageText(page), new RegExp(`Submitting file: ${file}`));
    await screenshot(page, 'submit-confirm');
    await clickAndLoad(page, page.locator('input[name="AllSave"]'));
    assert.equal(await page.title(), 'Wagora WEB - Submitted Payroll Totals');
    await screenshot(page, 'submitted');

    const found = fs.readdirSync(road.site.dataDir).find((n) => n.toUpperCase() === file);
    assert.ok(found, `no ${file} in the data folder`);
    const records = readDbf(path.join(road.site.dataDir, found));
    const mine = records.filter((r) => r.EMP_NO === employee);
    assert.equal(mine.length, 1);
    const check = mine[0];
    assert.equal(check.DATE, payDate);
    // What was typed, and what the server made of it, to the cent.
    const expected = { HOURS: 35, HRSOT: 2.5, REGPAY: 1058.75, OTPAY: 113.44, GROSS: 1172.19, DED5: 25 };
    for (const [field, value] of Object.entries(expected)) assert.equal(Number(check[field]), value, field);
    // The current payroll is empty again.
    const text = fs.readdirSync(road.site.dataDir).find((n) => n.toUpperCase() === 'ABC_TEXT.DBF');
    assert.deepEqual(readDbf(path.join(road.site.dataDir, text)), []);
  });

  it('every picture and page on the road is served', () => {
    assert.deepEqual([...broken].sort(), []);
  });
});
