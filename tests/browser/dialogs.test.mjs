// The grid's dialogs as an employer uses them in the browser, from the line layout of a
// weekly payroll: a paycheck's deductions and other pay entered and saved (the grid then
// shows the stored figures, and the payroll table holds them, read with a second DBF
// reader), the payroll list, the missing employees, and the add, remove and clear
// confirmations with what they would post to their action programs.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { Road, clickAndLoad, openPayroll, pageText, signIn } from './lib/road.mjs';
import { readDbf, screenshot } from './lib/site.mjs';

describe('the grid dialogs', () => {
  const road = new Road();
  let page;
  let dialogs;
  let broken;

  before(async () => {
    ({ page, dialogs, broken } = await road.open());
  });
  after(() => road.close());

  let employee; // EMP_NO of the first line
  let gridUrl; // the payroll query the chooser opened the grid with
  const payroll = () => page.locator('form[name="payroll"]');
  const rowButton = (name) => payroll().locator(`input[name="${name}${employee}"]`);
  const lineText = async () => {
    const text = await pageText(page);
    return /BAKER, MARY W 30\.250 \S+ /.exec(text)?.[0] ?? text;
  };
  const paycheck = () => {
    const file = fs.readdirSync(road.site.dataDir).find((n) => n.toUpperCase() === 'ABC_TEXT.DBF');
    return readDbf(path.join(road.site.dataDir, file)).find((r) => r.EMP_NO === employee && !r.MYSERIAL);
  };
  // The hidden fields of a form, by name.
  const hiddenFields = (form) =>
    page.locator(`form[name="${form}"] input[type="hidden"]`).evaluateAll((l) => l.map((e) => [e.name, e.value]));

  road.step('sign-in and the weekly payroll in the line layout', async () => {
    await signIn(page, road.site, { name: 'ADMIN', password: 'ADMIN1' });
    await openPayroll(page, 'B');
    gridUrl = page.url();
    const rowName = await payroll().locator('input[name="aa00001"]').getAttribute('value');
    employee = /^\((\w+)\)/.exec(rowName)[1];
    assert.equal(employee, '0101');
    assert.match(await lineText(), /BAKER, MARY W 30\.250 1210\.00 /);
  });

  road.step('deductions: an amount entered and saved, the grid shows it', async () => {
    await clickAndLoad(page, rowButton('ButDed'));
    assert.equal(await page.title(), 'Wagora WEB - Deductions Data');
    const form = page.locator('form[name="deductions"]');
    const text = await pageText(page);
    assert.match(text, /BAKER, MARY/);
    // 401K is 4 % of gross pay by the employee's record: its comment, no box.
    assert.match(text, /401K .*4\.00% of Gross Pay/);
    assert.equal(await form.locator('input[type="text"][name="Units1"]').count(), 0);
    await screenshot(page, 'dialog-deductions');
    // A wrong number is zeroed in the browser with the slot's message.
    const uniform = form.locator('input[name="Units2"]');
    const before = dialogs.length;
    await uniform.fill('12x');
    await uniform.blur();
    assert.equal(await uniform.inputValue(), '   0');
    assert.match(dialogs.slice(before).join('|'), /UNIFORM - Invalid numeric format!/);
    await uniform.fill('12.50');
    await uniform.blur();
    await clickAndLoad(page, form.locator('input[name="AllSave"]').first());
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
    // UNIFORM is income: the gross of the line grows by it, and the name turns red.
    assert.match(await lineText(), /BAKER, MARY W 30\.250 1222\.50 /);
    assert.equal(await page.locator('font[color="red"]', { hasText: 'BAKER, MARY' }).count(), 1);
    assert.equal(Number(paycheck().DED2), 12.5);
  });

  road.step('other pay: units times rate worked out in the browser, saved, shown', async () => {
    await clickAndLoad(page, rowButton('ButOth'));
    assert.equal(await page.title(), 'Wagora Velnor Other Pay Entries');
    const form = page.locator('form[name="sidewage"]');
    assert.equal(await form.locator('input[name="Rate26"]').inputValue(), '60.50');
    await form.locator('input[name="Units4"]').fill('8');
    await form.locator('input[name="Rate4"]').fill('15.00');
    await form.locator('input[name="Rate4"]').blur();
    assert.equal(await form.locator('input[name="Pay4"]').inputValue(), '120.00');
    await form.locator('input[name="Units16"]').fill('2');
    await form.locator('input[name="Units16"]').blur();
    assert.equal(await form.locator('input[name="Pay16"]').inputValue(), '121.00');
    await screenshot(page, 'dialog-other-pay');
    await clickAndLoad(page, form.locator('input[name="AllSave"]').first());
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
    // 1222.50 + 120.00 of commission + 121.00 of double time.
    assert.match(await lineText(), /BAKER, MARY W 30\.250 1463\.50 /);
    const row = paycheck();
    assert.equal(Number(row.PAY4), 120);
    assert.equal(Number(row.DTPAY), 121);
  });

  road.step('payroll list: every paycheck with its items, and back', async () => {
    await clickAndLoad(page, payroll().locator('input[name="printre"]'));
    assert.equal(await page.title(), 'Orlenta, Inc - Payroll Data Report');
    const text = await pageText(page);
    assert.match(text, /BAKER, MARY\( 0101\)/);
    assert.match(text, /COMMISSION 8 15 120\.00/);
    assert.match(text, /UNIFORM 12\.50/);
    await screenshot(page, 'dialog-payroll-list');
    await clickAndLoad(page, page.locator('form[name="backbottom"] input[name="backpayr"]'));
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
  });

  road.step('missing employees: the active ones of other frequencies, and back', async () => {
    await clickAndLoad(page, payroll().locator('input[name="leftover"]'));
    assert.equal(await page.title(), 'Wagora WEB - Missing Employees');
    const text = await pageText(page);
    assert.match(text, /Employees Missing from Current Payroll/);
    assert.match(text, /0103 GARCIA, ROSA/);
    assert.doesNotMatch(text, /NGUYEN/); // terminated
    await screenshot(page, 'dialog-missing');
    await clickAndLoad(page, page.locator('form[name="leftovers"] input[name="AllSave"]'));
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
  });

  road.step('add a check: the weekly employees offered to the add program', async () => {
    await clickAndLoad(page, payroll().locator('input[name="addempl"]'));
    // document.title collapses blanks: the title element holds the page's own text.
    assert.equal(await page.locator('title').textContent(), 'Wagora WEB  - Adding the Employee to Payroll');
    const options = (await page.locator('select[name="addWorker"] option').allTextContents()).map((o) => o.trim());
    assert.deepEqual(options, ['0101 - BAKER, MARY', "0105 - O'BRIEN, PAT"]);
    assert.equal(await page.locator('form[name="addemployee"]').getAttribute('action'), 'checkappend.dll');
    const fields = Object.fromEntries(await hiddenFields('addemployee'));
    assert.equal(fields.hwchar, 'F');
    assert.equal(fields.cMethod, 'B');
    await screenshot(page, 'dialog-add');
    await page.goto(gridUrl);
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
  });

  road.step('remove a check: the paycheck named, its key posted, and back', async () => {
    await clickAndLoad(page, rowButton('ButDel'));
    assert.equal(await page.title(), 'Wagora WEB - Remove Employee from the current Payroll');
    assert.match(await pageText(page), /BAKER, MARY \( 0101 \)/);
    assert.equal(await page.locator('form[name="removecheck"]').getAttribute('action'), 'checkdrop.dll');
    assert.equal(Object.fromEntries(await hiddenFields('removecheck')).hssn, '0101');
    await screenshot(page, 'dialog-remove');
    await clickAndLoad(page, page.locator('form[name="backtopayroll"] input[name="AllSave"]'));
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
  });

  road.step('clear the payroll: the pay date, the clear form, and the link back', async () => {
    await clickAndLoad(page, payroll().locator('input[name="clearall"]'));
    assert.equal(await page.title(), 'Wagora WEB - Clearing Current Payroll Data');
    const payDate = Object.fromEntries(await hiddenFields('clearpayroll')).hworkdate;
    assert.match(await pageText(page), new RegExp(payDate.replace(/\//g, '\\/')));
    assert.equal(await page.locator('form[name="clearpayroll"]').getAttribute('action'), 'sheetwipe.dll');
    await screenshot(page, 'dialog-clear');
    await clickAndLoad(page, page.locator('img[alt="Back to payroll"]'));
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
    // Nothing the confirmations showed has changed the payroll.
    assert.match(await lineText(), /BAKER, MARY W 30\.250 1463\.50 /);
  });

  it('every picture and page of the dialogs is served', () => {
    assert.deepEqual([...broken].sort(), []);
  });
});
