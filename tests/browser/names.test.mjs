// An employee whose stored name holds markup and both quotes, as the desktop product
// may store it: every page of the payroll road shows the name as text, runs none of it
// as a script, and keeps it whole in the fields and script calls that carry it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { Road, clickAndLoad, mainMenuFromGrid, openPayroll, pageText, signIn } from './lib/road.mjs';

// 29 characters: the name field holds 30. The first employee (0101) of every company
// gets it; company XYZ (no departments, no job cost) lists zero checks on the submit
// confirmation.
const NAME = `"X' <script>alert(1)</script>`;

describe('an employee name with markup and quotes', () => {
  const road = new Road();
  let page;
  let dialogs;
  let broken;

  before(async () => {
    ({ page, dialogs, broken } = await road.open({ data: ['--employee-name', NAME] }));
  });
  after(() => road.close());

  // Nothing of the name ran: no alert, no script element made from it.
  const nothingRan = async (where) => {
    assert.deepEqual(dialogs, [], `${where}: a dialog opened`);
    const made = await page.locator('script').evaluateAll((l) => l.filter((s) => s.text.trim() === 'alert(1)').length);
    assert.equal(made, 0, `${where}: the name's script tag became an element`);
  };

  road.step('line layout', async () => {
    await signIn(page, road.site, { name: 'ADMIN', password: 'XYZADMIN' });
    assert.equal(await page.title(), 'Wagora Web - Main Menu');
    await openPayroll(page, 'B');
    // The line layout shows the first 20 characters of a name.
    assert.ok((await pageText(page)).includes(NAME.slice(0, 20)), 'the name is not shown as text');
    await nothingRan('line layout');
    // A save posts the row back; the name comes back as it was.
    await page.locator('form[name="payroll"] input[name="Hours0101"]').fill('0');
    await clickAndLoad(page, page.locator('form[name="payroll"] input[name="refresh"]').first());
    assert.ok((await pageText(page)).includes(NAME.slice(0, 20)));
    await nothingRan('line layout after a save');
  });

  road.step('detail layout: the name field, the employee list and its script call', async () => {
    await mainMenuFromGrid(page);
    await openPayroll(page, 'A');
    const form = page.locator('form[name="payroll"]');
    assert.equal(await form.locator('input[name="EmplName"]').inputValue(), NAME);
    const entry = page.getByText(NAME, { exact: true });
    assert.equal(await entry.count(), 1, 'the employee list shows the name once, as text');
    await nothingRan('detail layout');
    // Choosing another employee in the list and then this one again passes the name
    // through the list's script call.
    const entries = page.locator('td[onclick^="ChangeName"]');
    assert.equal(await entries.count(), 2);
    await clickAndLoad(page, entries.nth(1));
    assert.notEqual(await page.locator('form[name="payroll"] input[name="EmplName"]').inputValue(), NAME);
    await clickAndLoad(page, page.getByText(NAME, { exact: true }));
    assert.equal(await page.locator('form[name="payroll"] input[name="EmplName"]').inputValue(), NAME);
    await nothingRan('detail layout after choosing the employee');
  });

  road.step('submit confirmation: the zero-check list', async () => {
    await clickAndLoad(page, page.locator('form[name="payroll"] input[name="batchsend"]').first());
    assert.equal(await page.title(), 'Wagora WEB - Exporting the Payroll Data');
    const row = page.locator('tr', { has: page.getByRole('cell', { name: NAME, exact: true }) });
    assert.equal(await row.count(), 1, 'the zero check of 0101 is listed under its name');
    assert.match(await row.innerText(), /0101/);
    await nothingRan('submit confirmation');
  });

  it('every picture and page on the way is served', () => {
    assert.deepEqual([...broken].sort(), []);
  });
});
