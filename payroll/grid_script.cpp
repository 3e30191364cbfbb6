/*
 * Builds the browser scripts of the grid and its dialogs as constant text. The decimal helpers are
 * the base: the common script and both dialog scripts embed them, and their checks and products go
 * through checkNumber and mul2. The detail script does not embed them, so it needs the common
 * script on the same page. The termination script needs both, taking formField from the detail
 * script and add2 and mul2 from the common one.
 */
#include "payroll/grid_script.h"

#include "common/scripts.h"
#include "framework/output.h"

namespace payroll {

// The qualifier is needed: without it the function would call itself.
std::string cookie_script() { return common::cookie_script(); }

bool PUTCOOKIE() { return framework::PUT(cookie_script()); }

// Amounts travel as whole units with a scale, never as floating point. For 12.35 x 1.5, mul2
// multiplies 1235 by 15 to 18525 with scale 3; decText2 divides by 10, sees a remainder of 5 and
// rounds up to "18.53". The sign is kept apart, so negative amounts also round away from zero and
// a zero result has no minus.
std::string decimal_functions() {
  // An empty field passes isNumberText but is null to decParse, so products and sums take it as
  // zero. add2 rounds each text before adding: 1.005 twice gives 2.02, not 2.01.
  return R"JS(// Decimal texts, exactly: {neg, units, scale} or null when the text is not a number.
function decParse(t) {
  t = String(t).replace(/,/g, "").replace(/^\s+|\s+$/g, "");
  var m = /^([-+]?)(\d*)(?:\.(\d*))?$/.exec(t);
  if (!m || (m[2] == "" && (m[3] === undefined || m[3] == ""))) return null;
  var frac = m[3] || "";
  return {neg: m[1] == "-", units: BigInt((m[2] || "0") + frac), scale: frac.length};
}
// units x 10^-scale as a text with two decimals, half away from zero.
function decText2(units, scale, neg) {
  var u = units;
  if (scale > 2) {
    var p = BigInt(10) ** BigInt(scale - 2);
    var q = u / p;
    if ((u % p) * BigInt(2) >= p) q += BigInt(1);
    u = q;
  } else if (scale < 2) {
    u = u * BigInt(10) ** BigInt(2 - scale);
  }
  var s = u.toString();
  while (s.length < 3) s = "0" + s;
  return (neg && u != BigInt(0) ? "-" : "") + s.substring(0, s.length - 2) + "." + s.substring(s.length - 2);
}
function round2(t) {
  var d = decParse(t);
  return d ? decText2(d.units, d.scale, d.neg) : "0.00";
}
function mul2(a, b) {
  var x = decParse(a), y = decParse(b);
  if (!x || !y) return "0.00";
  return decText2(x.units * y.units, x.scale + y.scale, x.neg != y.neg);
}
// The sum of texts, each first taken to two decimals; minus for those in `minus`.
function add2(plus, minus) {
  var cents = BigInt(0), i, d;
  function c(t) { d = decParse(round2(t)); return d ? (d.neg ? -d.units : d.units) : BigInt(0); }
  for (i = 0; i < plus.length; i++) cents += c(plus[i]);
  for (i = 0; minus && i < minus.length; i++) cents -= c(minus[i]);
  var neg = cents < BigInt(0);
  return decText2(neg ? -cents : cents, 2, neg);
}
function isNumberText(value, innerBlanks) {
  var v = String(value);
  if (!/^[0-9 .,\-]*$/.test(v) || v.split(".").length > 2) return false;
  var t = v.replace(/,/g, "").replace(/^\s+|\s+$/g, "");
  if (t == "") return true;
  if (innerBlanks === false && / /.test(t)) return false;
  return decParse(t) !== null;
}
// A number with blanks only around it; a wrong one is zeroed and `message` shown.
function checkNumber(field, value, message) {
  if (isNumberText(value, false)) return true;
  field.value = "   0";
  alert(message);
  return false;
}
)JS";
}

namespace {

// The warning pop-up of the grid's pages (closeWarn comes with the help script).
const char* const kWarn1 = R"JS(function Warn1(text) {
  if (my && !my.closed) my.close();
  my = window.open("", "WARNING", "width=300,height=150");
  my.document.write("<HTML><HEAD><TITLE>WARNING</TITLE></HEAD><BODY><FONT COLOR=\"red\">" + text +
                    "</FONT><BR><BR>CLick anywhere in the main screen to close</BODY></HTML>");
  my.document.close();
  engaged = true;
}
)JS";

}  // namespace

// V1alidateNum only alerts and leaves the wrong input standing, while Val01idateNum zeroes it and
// rewrites a good number with two decimals: "1,250.5" becomes "1250.50". The "abcd" marker raises
// an alert but does not stop the number check.
std::string grid_common_script() {
  // In the raw strings a backslash reaches the browser as written, so the script's own \n and
  // patterns survive; the "\n" of the plain string is a real line break in the page.
  return "<SCRIPT LANGUAGE=\"JavaScript\">\n" + decimal_functions() + kWarn1 +
         R"JS(var numberAlert = "Please, enter a number!\nIf you leave the wrong input,\nthe database field will be\nZEROISED!";
function V1alidateNum(value, field) {
  if (isNumberText(value)) return true;
  alert(numberAlert);
  return false;
}
function formatz(value) {
  var s = String(value).replace(/[^0-9.\-]/g, "");
  if (s == "") s = "0";
  return round2(s);
}
function Val01idateNum(value, field, ssnField, nameField) {
  if (ssnField && ssnField.value == "abcd")
    alert("Invalid or missing SSN detected!\nEmployee: " + (nameField ? nameField.value : ""));
  if (!isNumberText(value)) {
    field.value = "   0";
    alert("Invalid numeric!");
    return false;
  }
  field.value = formatz(value);
  return true;
}
</SCRIPT>
)JS";
}

// ValidateNum has other parameters here than in the other-pay dialog. On one page the later
// definition would replace the earlier, so each dialog needs its own script.
std::string deduction_dialog_script() {
  return "<SCRIPT LANGUAGE=\"JavaScript\">\n" + decimal_functions() + kWarn1 +
         R"JS(function ValidateNum(field, value, msg) { return checkNumber(field, value, msg); }
</SCRIPT>
)JS";
}

std::string other_pay_dialog_script() {
  // A wrong number returns before the amount is touched. Units 7.5 at a rate of 12.25 give 91.875,
  // shown as "91.88". V1alidateNum takes the field first here, but the value first in the grid's
  // common script.
  return "<SCRIPT LANGUAGE=\"JavaScript\">\n" + decimal_functions() + kWarn1 +
         R"JS(// Units or rate of an item: checked, then units x rate (two decimals, as stored) into
// the item's amount.
function ValidateNum(field, value, other, target, message) {
  if (!checkNumber(field, value, message)) return false;
  if (target) target.value = mul2(value, other);
  return true;
}
// An amount: the same check without the product.
function V1alidateNum(field, value, message) { return checkNumber(field, value, message); }
</SCRIPT>
)JS";
}

std::string grid_detail_script() {
  // ChangeName stores the scroll positions before it submits, because the submit leaves the page.
  // Its alert about a missing number concerns the employee being left and does not stop the
  // change.
  return R"JS(<SCRIPT LANGUAGE="JavaScript">
function formField(name) {
  var f = document.forms["payroll"];
  return f ? f.elements[name] : null;
}
function ChangeName(name, keyField, key, ssn, prevName, empNo) {
  var n = formField("EmplName");
  if (n) n.value = name;
  if (keyField) keyField.value = key;
  var prev = formField("prevSSN");
  if (prev && prev.value == "") alert("Employee: " + prevName + "\n Invalid / missing SSN detected!");
  setcoords();
  SetDivPosition();
  document.forms["payroll"].submit();
}
function ValidateCalc(field, value, other, target, msg) {
  if (!checkNumber(field, value, msg)) return false;
  if (target) target.value = mul2(value, other);
  return true;
}
function ValidateGross(field, value) { return checkNumber(field, value, numberAlert); }
function dajtop() {
  var y = formField("PageY");
  iditamo(0, y ? Number(y.value) || 0 : 0);
}
)JS" + common::scroll_state_functions() +
         "</SCRIPT>\n";
}

// Character n-1 of ctyp gives the kind of deduction slot n: "I" raises the gross, "M" leaves gross
// and net alone, and any other, even a missing character, is taken from the net. DEDGROSS sums all
// 18 slots whatever their kind.
std::string grid_termination_script() {
  // With pay of 1000.00 and an "I" slot of 50.00 the gross is 1050.00; the three rates give 65.10,
  // 15.23 (from 15.225) and 9.45, leaving 960.22 before FEDWT and STATEWT, which are read from the
  // form. A field the page lacks counts as "0" and is skipped when results are set.
  return R"JS(<SCRIPT LANGUAGE="JavaScript">
function fieldText(name) {
  var e = formField(name);
  return e && e.value !== undefined ? e.value : "0";
}
function Recalc8Gross() {
  var items = ["RegPay", "Salary", "OTpay", "Pay3", "Pay4", "Pay5", "Pay6", "Pay7", "Pay8", "Other",
               "CashTipsGross", "ChrgTipsGross", "MealsGross", "SickGross", "VacGross", "HolGross",
               "NonGross", "DoubleGross",
               "hconfpay"];  // a confidential paycheck's pay, which the page does not show
  var kinds = fieldText("ctyp");
  var pay = [], income = [], all = [], taken = [];
  for (var i = 0; i < items.length; i++) pay.push(fieldText(items[i]));
  for (var n = 1; n <= 18; n++) {
    var v = fieldText("Units" + n), k = kinds.charAt(n - 1);
    all.push(v);
    if (k == "I") income.push(v);
    else if (k != "M") taken.push(v);
  }
  var gross = add2(pay.concat(income));
  var fica = mul2(gross, "0.0620"), medicare = mul2(gross, "0.0145"), sdi = mul2(gross, "0.009");
  var set = function(name, text) { var e = formField(name); if (e) e.value = text; };
  set("TOTALGROSS", gross);
  set("DEDGROSS", add2(all));
  set("FICAGross", fica);
  set("MEDICAREGross", medicare);
  set("STATESDI", sdi);
  set("TOTALNETO", add2([gross], taken.concat([fica, medicare, sdi, fieldText("FEDWT"), fieldText("STATEWT")])));
}
</SCRIPT>
)JS";
}

}  // namespace payroll
