// The grid's page scripts run in Node.js against a small stand-in of the browser's
// document: exact two-decimal arithmetic, the number checks, the termination check's
// totals, the cookie functions and the checks of the deductions and other-pay dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "payroll/grid_script.h"
#include "tests/harness/cgi_harness.h"

namespace payroll {
namespace {

// The code between <SCRIPT ...> and </SCRIPT> of every block of `html`.
std::string script_code(const std::string& html) {
  // Blocks are joined in page order into one program, so they share one global scope, as they
  // would in the browser.
  std::string code;
  size_t pos = 0;
  // The search is case-sensitive: a block written with a lower-case tag is passed over and
  // contributes nothing.
  while ((pos = html.find("<SCRIPT", pos)) != std::string::npos) {
    // The code starts after the first > that follows the tag's name, so the tag may carry
    // attributes, but none with a > in its value.
    size_t start = html.find('>', pos) + 1;
    // For a block that is never closed this gives npos: substr then takes the rest of the page,
    // and the next search finds nothing and ends the loop.
    size_t end = html.find("</SCRIPT>", start);
    // The line break keeps a block that ends in a // comment or without a semicolon from running
    // into the next one.
    code += html.substr(start, end - start) + "\n";
    // Going on from the closing tag is enough to make progress, because </SCRIPT> does not itself
    // match <SCRIPT.
    pos = end;
  }
  return code;
}

// The cookie setter keeps the name=value pair and ignores the other attributes, except that an
// expires date in the past deletes the cookie. field() puts a new object under the name, so a
// variable from an earlier call with that name no longer sees the form's element. same() compares
// with !==, so the number 5.03 does not pass for the text "5.03"; it counts and prints a failure
// without throwing, and the remaining checks still run.
const char* const kBrowser = R"JS(
var alerts = [];
function alert(t) { alerts.push(t); }
var cookies = {};
var document = {
  get cookie() { return Object.keys(cookies).map(function(k) { return k + "=" + cookies[k]; }).join("; "); },
  set cookie(v) {
    var first = v.split(";")[0], eq = first.indexOf("=");
    var expired = /expires=([^;]*)/.exec(v);
    if (expired && new Date(expired[1]) < new Date()) delete cookies[first.substring(0, eq)];
    else cookies[first.substring(0, eq)] = first.substring(eq + 1);
  },
  forms: {payroll: {elements: {}}},
  getElementById: function() { return null; }
};
var window = {};
var my = null, engaged = false;
function field(name, value) { document.forms.payroll.elements[name] = {value: value}; return document.forms.payroll.elements[name]; }
var failures = 0;
function same(got, want, what) {
  if (got !== want) { failures++; console.log("FAIL " + what + ": got " + JSON.stringify(got) + ", want " + JSON.stringify(want)); }
}
)JS";

const char* const kChecks = R"JS(
same(round2("46.875"), "46.88", "46.875");
same(mul2("10.05", "0.5"), "5.03", "10.05 x 0.5");
same(mul2("12.50", "2.5"), "31.25", "12.50 x 2.5");
same(mul2("-2.5", "0.5"), "-1.25", "negative product");
same(round2("-0.005"), "-0.01", "half away from zero below 0");
same(round2("2"), "2.00", "whole number");
same(add2(["0.1", "0.2"]), "0.30", "no binary sum");
same(add2(["1"], ["2.5"]), "-1.50", "difference");
same(formatz("1,234.567"), "1234.57", "formatz drops commas");
same(formatz(""), "0.00", "formatz of nothing");
same(isNumberText(" 12"), true, "leading blanks");
same(isNumberText("1,000.50"), true, "commas");
same(isNumberText("12 34"), false, "inner blank");
same(isNumberText("1.2.3"), false, "two points");
same(isNumberText("12a"), false, "letter");

var f = field("Hours0101", "abc");
Val01idateNum("abc", f, {value: "abcd"}, {value: "(0101)O_BRIEN__PAT"});
same(f.value, "   0", "a wrong number is zeroed");
same(alerts.join("|"), "Invalid or missing SSN detected!\nEmployee: (0101)O_BRIEN__PAT|Invalid numeric!", "alerts");
alerts = [];
f.value = "12.345";
Val01idateNum("12.345", f, {value: "ok"}, {value: "x"});
same(f.value, "12.35", "two decimals");
same(alerts.length, 0, "no alert for a good number");

var units = field("oUnits4", "8"), amount = field("Pay4", "0");
ValidateCalc(units, "8", "15.00", amount, "Invalid numeric UNIT/HOURS!");
same(amount.value, "120.00", "units x rate");
ValidateCalc(units, "1 2", "15.00", amount, "Invalid numeric UNIT/HOURS!");
same(units.value, "   0", "inner blanks refused");
same(alerts.pop(), "Invalid numeric UNIT/HOURS!", "the message");

// The termination check: 1,000.00 of pay and an ordinary deduction of 100.00.
document.forms.payroll.elements = {};
field("ctyp", " IM               ");
field("RegPay", "1,000.00");
field("Units1", "100.00");
["TOTALGROSS", "DEDGROSS", "FICAGross", "MEDICAREGross", "STATESDI", "TOTALNETO", "FEDWT", "STATEWT"].forEach(function(n) { field(n, "0"); });
Recalc8Gross();
var e = document.forms.payroll.elements;
same(e.TOTALGROSS.value, "1000.00", "gross");
same(e.FICAGross.value, "62.00", "fica");
same(e.MEDICAREGross.value, "14.50", "medicare");
same(e.STATESDI.value, "9.00", "sdi");
same(e.TOTALNETO.value, "814.50", "net");
same(e.DEDGROSS.value, "100.00", "deductions");
// An income deduction of 50.00 raises the gross and the taxes with it; a memo amount
// is not taken from the pay; the withholding is.
field("Units2", "50");
field("Units3", "30");
field("FEDWT", "20");
Recalc8Gross();
same(e.TOTALGROSS.value, "1050.00", "gross with income");
same(e.FICAGross.value, "65.10", "fica with income");
same(e.MEDICAREGross.value, "15.23", "medicare with income");
same(e.STATESDI.value, "9.45", "sdi with income");
same(e.DEDGROSS.value, "180.00", "all deductions");
same(e.TOTALNETO.value, "840.22", "net after withholding");
// A salaried check: the salary is the regular pay.
e.RegPay.value = "0.00";
field("Salary", "1000");
Recalc8Gross();
same(e.TOTALGROSS.value, "1050.00", "salary counts");
// A confidential check: the pay the page does not show comes as one sum.
delete e.Salary;
field("hconfpay", "1360.00");
Recalc8Gross();
same(e.TOTALGROSS.value, "1410.00", "confidential pay counts");

SetCookie("yPos", "!~120~!");
same(GetCookie("yPos"), "!~120~!", "cookie round trip");
same(GetCookie("nothing"), null, "absent cookie");
DeleteCookie("yPos");
same(GetCookie("yPos"), null, "deleted cookie");

console.log(failures ? "FAILED" : "ALL OK");
)JS";

TEST(GridScripts, RunInNode) {
  const char* node = NODE_PROGRAM;
  // The skip returns from the test here, so nothing below runs without a Node.js program.
  if (std::string(node).empty()) GTEST_SKIP() << "Node.js is not installed";
  harness::TempDir dir("scripts");
  std::string code = kBrowser + script_code(cookie_script()) + script_code(grid_common_script()) +
                     script_code(grid_detail_script()) + script_code(grid_termination_script()) + kChecks;
  std::string file = dir.write("scripts.js", code);
  harness::ProcessResult r = harness::run_program(node, {file});
  // A syntax error or an uncaught exception shows up here. A failed check does not, as the checks
  // leave the exit status alone.
  EXPECT_EQ(r.exit_status, 0) << r.stderr_text;
  // ALL OK is printed only at the very end and with no failure counted, so this also catches a run
  // that stopped early. The output shown on failure holds the FAIL lines.
  EXPECT_NE(r.stdout_text.find("ALL OK"), std::string::npos) << r.stdout_text << r.stderr_text;
}

// The dialogs' own checks, each dialog's scripts on their own (both name a ValidateNum).
TEST(GridScripts, DialogChecksRunInNode) {
  const char* node = NODE_PROGRAM;
  if (std::string(node).empty()) GTEST_SKIP() << "Node.js is not installed";
  harness::TempDir dir("scripts");
  // The text to check is passed beside the field, so f need not hold it; only a refusal is
  // expected to change the field, to "   0".
  const char* const deductions = R"JS(
var f = field("Units2", "12 5");
same(ValidateNum(f, "12 5", "UNIFORM - Invalid numeric format! "), false, "a blank after a digit");
same(f.value, "   0", "zeroed");
same(alerts.pop(), "UNIFORM - Invalid numeric format! ", "the caption's message");
same(ValidateNum(f, "1.2.3", "m"), false, "two points");
same(ValidateNum(f, "  1,250.50", "m"), true, "blanks before, commas");
same(ValidateNum(f, "-3", "m"), true, "a minus");
console.log(failures ? "FAILED" : "ALL OK");
)JS";
  // The product comes from the texts passed in, not from the fields: rate still holds 15.00 when
  // 10.05 x 0.5 = 5.025 is expected as 5.03. The refused "8x" must then leave that 5.03 in place.
  const char* const otherPay = R"JS(
var units = field("Units4", "8"), rate = field("Rate4", "15.00"), pay = field("Pay4", "0.00");
same(ValidateNum(units, "8", rate.value, pay, "Invalid numeric UNIT/HOURS!"), true, "units");
same(pay.value, "120.00", "units x rate into the amount");
same(ValidateNum(rate, "10.05", "0.5", pay, "Invalid numeric RATE!"), true, "rate");
same(pay.value, "5.03", "exact half away from zero");
same(ValidateNum(units, "8x", rate.value, pay, "Invalid numeric UNIT/HOURS!"), false, "a letter");
same(units.value, "   0", "zeroed");
same(pay.value, "5.03", "the amount left alone");
same(alerts.pop(), "Invalid numeric UNIT/HOURS!", "the message");
same(V1alidateNum(pay, "1 0", "GROSS"), false, "an amount with a blank inside");
same(pay.value, "   0", "amount zeroed");
same(V1alidateNum(pay, "75", "GROSS"), true, "an amount");
console.log(failures ? "FAILED" : "ALL OK");
)JS";
  // Each script is paired with its own checks, because the two ValidateNum functions take
  // different arguments; in one program the later definition would replace the earlier.
  for (const auto& [script, checks] :
       {std::pair{deduction_dialog_script(), deductions}, std::pair{other_pay_dialog_script(), otherPay}}) {
    std::string file = dir.write("dialog.js", kBrowser + script_code(script) + checks);
    // A new process for each dialog starts with no alerts, fields or failures left from the one
    // before.
    harness::ProcessResult r = harness::run_program(node, {file});
    // EXPECT rather than ASSERT lets the second dialog run even when the first has failed.
    EXPECT_EQ(r.exit_status, 0) << r.stderr_text;
    EXPECT_NE(r.stdout_text.find("ALL OK"), std::string::npos) << r.stdout_text << r.stderr_text;
  }
}

}  // namespace
}  // namespace payroll
