// Table layouts of a data folder.
//
// Two kinds of width stand below. Where the portal creates a table (weblog, webloclg,
// <code>_TEXT, <code>_JTMP, the report work tables) or where a page or an export
// depends on a width, the width is the one the system is built around and must not be
// changed. Every other width is this installation's default: the width the bureau data
// tool gives the tables it creates in place of the desktop product. A data folder the
// desktop product wrote may use other widths there; the portal reads widths from each
// file's header, never from this table.
//
// Field names are at most ten characters, as a DBF stores them; a longer name of the
// system (S_STAFFGATE) is given here cut to its first ten characters. Tag names are
// likewise cut to ten (EMP_NO_DAT, SR_EMP_NO_, dept_maste); readers match the first ten.
#include "common/layouts.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace common {
namespace {

using engine::FieldSpec;
using engine::Layout;
using engine::TagSpec;

constexpr const char* LIVE = "!DELETED()";

FieldSpec C(const char* name, int len) { return {name, 'C', len, 0}; }
FieldSpec N(const char* name, int len, int dec = 0) { return {name, 'N', len, dec}; }
FieldSpec L(const char* name) { return {name, 'L', 1, 0}; }
FieldSpec D(const char* name) { return {name, 'D', 8, 0}; }

// A numbered family of fields, prefix + n + suffix for n = from..to.
struct Family {
  const char* prefix;
  int from, to;
  FieldSpec shape;  // type, width and decimals; the name is replaced
  const char* suffix = "";
};

// Builds a layout from single fields and families, in the order given.
class LayoutBuilder {
 public:
  LayoutBuilder& operator()(FieldSpec f) {
    fields_.push_back(std::move(f));
    return *this;
  }
  LayoutBuilder& operator()(const Family& fam) {
    for (int n = fam.from; n <= fam.to; ++n) {
      FieldSpec f = fam.shape;
      f.name = std::string(fam.prefix) + std::to_string(n) + fam.suffix;
      fields_.push_back(std::move(f));
    }
    return *this;
  }
  Layout take() { return std::move(fields_); }

 private:
  Layout fields_;
};

TagSpec tag(const char* name, const char* key, const char* forExpr = "") {
  return TagSpec{name, key, forExpr};
}

// Shapes used again and again (installation defaults).
const FieldSpec MONEY = N("", 10, 2);  // an amount of one paycheck or payment
const FieldSpec YTD = N("", 12, 2);    // a year-to-date or accumulated amount
const FieldSpec HOURS = N("", 8, 2);   // hours or units
const FieldSpec RATE3 = N("", 9, 3);   // a pay rate
const FieldSpec PCT = N("", 9, 5);     // a tax rate in percent
const FieldSpec DATETEXT = C("", 8);   // a date as text mm/dd/yy
const FieldSpec FLAG = L("");

// ---------------------------------------------------------------------------------
// Portal and bureau tables.

TableLayout webusers() {
  LayoutBuilder b;
  b(C("PAYID", 3))(C("WEB_ID", 10))(C("WEB_PSWD", 10))(C("RIGHTS", 1))(C("DEPT_ACC", 120))(L("ACTIVE"))(
      L("LOGIN"))(C("COMPANY", 50))(C("CONTACT", 30))(C("PHONE", 30));
  return {"webusers",
          b.take(),
          {tag("webuser1", "UPPER(WEB_ID)+UPPER(WEB_PSWD)"), tag("webuser2", "PAYID")},
          {tag("company", "UPPER(COMPANY)")}};
}

// The two sign-in logs are created by the portal with exactly these fields.
TableLayout weblog() {
  LayoutBuilder b;
  b(C("PAYID", 3))(C("USERID", 10))(C("PASSWORD", 10))(C("COMPANY", 50))(C("PHONE", 30))(C("ACCESSR", 1))(
      L("LSUCCESS"))(D("DATELOG"))(C("TIMELOG", 5))(C("CONTACT", 30));
  return {"weblog", b.take(), {tag("weblog1", "UPPER(PAYID)"), tag("weblog2", "DTOS(DATELOG)+TIMELOG")}, {}};
}

TableLayout webloclg() {
  LayoutBuilder b;
  b(C("PAYID", 3))(C("LOCNAME", 15))(C("LOCPASS", 15))(D("DATELOG"))(C("TIMELOG", 5));
  return {"webloclg",
          b.take(),
          {tag("log1", "UPPER(PAYID)"), tag("log2", "DTOS(DATELOG)+TIMELOG"), tag("log3", "LOCNAME")},
          {}};
}

// Bureau staff. The name is as long as the staff log's LOCNAME; the password is the
// ten-character scrambled form.
TableLayout webloc() {
  LayoutBuilder b;
  b(C("LOCALUSER", 15))(C("PASSWORD", 10));
  return {"webloc", b.take(), {}, {tag("locuser", "UPPER(LOCALUSER)")}};
}

TableLayout payarcus() {
  LayoutBuilder b;
  b(C("PAYID", 3))(C("COMPANY", 50))(C("CUST_ID", 10))(C("L_NAME", 20))(C("F_NAME", 15))(C("PHONE", 30))(
      N("PAYDATE1", 2))(N("PAYDATE2", 2))(L("WEEK_PAY"))(C("CURRENT", 1))(N("CALLDAY", 2))(C("ACTIVE", 1));
  return {"PAYARCUS",
          b.take(),
          {tag("thisweek", "IF(WEEK_PAY,'Y','N')+CURRENT+STR(CALLDAY,2,0)+PAYID", LIVE),
           tag("id", "UPPER(COMPANY)", LIVE), tag("custacct", "CUST_ID", LIVE),
           tag("name", "UPPER(L_NAME)+UPPER(F_NAME)", LIVE),
           tag("payid", "UPPER(PAYID)", "ACTIVE=='Y' .AND. !DELETED()")},
          {tag("phone", "PHONE")}};
}

// The bureau's settings. FICARATE, MEDRATE and FUTARATE are fractions (0.062); MISC1
// and MISC2 are message lines of the pay stubs.
TableLayout prtax() {
  LayoutBuilder b;
  b(C("PGMNAME", 50))(L("ACH_3RD_PT"))(N("FUTARATE", 8, 5))(N("FICARATE", 8, 5))(N("MEDRATE", 8, 5))(
      C("MISC1", 60))(C("MISC2", 60));
  return {"PRTAX", b.take(), {}, {}};
}

// State rates, in percent.
TableLayout prstates() {
  LayoutBuilder b;
  b(C("STATE", 2))(N("SDI_RATE", 8, 4))(N("ER_SDI_RT", 8, 4))(N("OTHERT1", 8, 4));
  return {"PRSTATES", b.take(), {tag("prstates", "UPPER(STATE)")}, {tag("sdirate", "STR(SDI_RATE,8,4)")}};
}

// ---------------------------------------------------------------------------------
// Company settings and company states.

TableLayout co() {
  LayoutBuilder b;
  b(C("NAME", 40))(C("TITLE", 40))(C("ADDR", 30))(C("CITY", 20))(C("STATE", 2))(C("ZIP", 10))(C("FEDID", 12))(
      C("SUI_ID", 14))(C("PSWD", 10))(C("PAYPERIOD", 1))(N("PRD_DAYS", 3))(C("S_STATE", 2))(
      C("S_STAFFGAT", 10))(Family{"S_LOCAL", 2, 5, C("", 10)})(N("SUIRATE", 9, 5))(
      Family{"SUIRATE", 2, 4, PCT})(N("SDIRATE", 9, 5))(Family{"SDIRATE", 2, 4, PCT})(N("TRAINRT", 9, 5))(
      Family{"TRAINRT", 2, 4, PCT})(N("OTHERT1", 9, 5))(L("HOLD_SDI"))(L("PAY_EE_SDI"))(L("MULTISTAT"))(
      L("USEDEPTS"))(L("USEJOB"))(L("JOB_WC"))(L("USEMEALS"))(L("USETIPS"))(L("USE_WC"))(L("DIR_DEP"))(
      L("P_DRAFT"))(L("IFPTO"))(L("PRTHEAD"))(L("PDFCHECKS"))(C("PGMOPTIONS", 240))(C("PRT_VAC_T", 1))(
      N("VAC_ACR_RT", 8, 2))(N("VAC_START", 4))(N("SIC_ACR_RT", 8, 2))(N("SIC_START", 4))(C("MSG1", 60))(
      C("MSG2", 60))(Family{"DNAME", 1, 18, C("", 15)})(Family{"TYPE", 1, 18, C("", 1)})(
      Family{"XDED", 1, 18, FLAG})(Family{"DPAY", 3, 8, C("", 10)});
  return {"_CO", b.take(), {}, {}};
}

// The company's further states, in the order the payroll summaries read a row.
TableLayout stco() {
  LayoutBuilder b;
  b(C("STATE", 2))(C("STATEID", 14))(C("SUI_ID", 14))(C("ST_DP_TYPE", 1))(C("UI_DP_TYPE", 1))(L("S_ACHCRDT"))(
      C("S_ACHPIN", 20))(N("SUIRATE", 9, 5))(N("TRAINRT", 9, 5))(L("HOLD_SDI"))(L("PAY_EE_SDI"))(
      N("SDIRATE", 9, 5))(C("LOC1ID", 14))(C("LOC2ID", 14))(N("OTHERT1", 9, 5))(N("OTHERT2", 9, 5))(
      L("S_EFTPS"))(Family{"SUIRATE", 2, 4, PCT})(Family{"TRAINRT", 2, 4, PCT})(Family{"SDIRATE", 2, 4, PCT})(
      Family{"LOC", 3, 5, C("", 14), "ID"});
  return {"_STCO", b.take(), {}, {}};
}

// ---------------------------------------------------------------------------------
// Employee master.

TableLayout mast() {
  LayoutBuilder b;
  b(C("EMP_NO", 4))(C("NAME", 30))(C("SSN", 11))(N("DEPT", 4))(N("WCID", 4))(N("JOBID", 4))(C("TITLE", 30))(
      C("ADDRESS", 30))(C("CITY", 20))(C("STATE", 2))(C("ZIP", 10))(C("PHONE", 14))(C("EMAIL", 50))(
      C("GENDER", 1))(C("BIRTHDATE", 8))(C("STARTDATE", 8))(C("ENDDATE", 8))(C("LASTRAISE", 8))(
      C("PERIOD", 1))(C("PAYTYPE", 1))(N("PAYRATE", 9, 3))(N("OTRATE", 10, 3))(
      Family{"PAYRATE", 3, 8, RATE3})(N("OTHRATE", 9, 3))(Family{"HOURS", 1, 8, HOURS})(N("HRS_OTH", 8, 2))(
      N("TIPS", 9, 2))(N("CASH_TIPS", 9, 2))(N("CHRG_TIPS", 9, 2))(N("MEALS", 9, 2))(N("FRINGE", 9, 2))(
      N("NONCASH", 9, 2))(L("TIPPED"))
      // Withholding.
      (C("STATUS", 2))(C("EXEMPT", 4))(N("USADD", 8, 2))(N("PCTUSWH", 6, 2))(N("STADD", 8, 2))(
          N("PCTSTWH", 6, 2))(C("REGIONLEVY", 2))(C("SUISTATE", 2))(C("TAXSTAT2", 2))(N("PCTSTWH2", 6, 2))(
          N("AMTSTWH2", 8, 2))(C("EICTABLE", 1))(C("TAXOPTIONS", 11))(L("S_NRSDNT"))(
          Family{"L", 1, 5, FLAG, "NRSDNT"})(L("STATUTORY"))(L("PENSION"))(L("DEF_COMP"))(L("HIRE_ACT"))(
          L("W4_NEW"))(L("W4_MJOBS"))(N("W4_DEP_DED", 9, 2))(N("W4_OTH_INC", 9, 2))(N("W4_OTH_DED", 9, 2))
      // State tax page entries.
      // The state tax page stores its choices' texts ("Non Resident Alien") and two notes.
      (C("CITIZEN", 20))(C("EMP_TYPE", 1))(C("ETHNICITY", 20))(C("FULLTIME", 10))(C("EMERG_INFO", 100))(
          C("OTH_NOTES", 100))(C("EOPTIONS", 10))
      // Direct deposits: bank, routing, account, kind, percent, amount in fixed columns.
      (Family{"DP", 1, 4, C("", 63)})
      // Deductions 1 to 18.
      (C("PCNTOF", 18))(C("PAYEES", 72))(Family{"DED", 1, 18, N("", 9, 2)})(
          Family{"PCNT", 1, 18, N("", 7, 3)})(Family{"HRATE", 1, 18, N("", 8, 4)})(
          Family{"LMT", 1, 18, MONEY})(Family{"TDATE", 1, 18, MONEY})
      // Vacation and sick accruals.
      (C("PRT_VAC_T", 1))(C("PRT_SIC_T", 1))(L("PRTVSSTUB"))(N("VAC_ACR_RT", 8, 2))(N("VAC_HR_RT", 8, 4))(
          C("VAC_START", 8))(N("VACPRIOR", 8, 2))(N("ACC_VACHRS", 8, 2))(L("VAC_DUSED"))(L("VAC_OVER"))(
          L("VAC_RESET"))(N("SIC_ACR_RT", 8, 2))(N("SIC_HR_RT", 8, 4))(C("SIC_START", 8))(
          N("SICKPRIOR", 8, 2))(N("ACC_SICHRS", 8, 2))(L("SIC_DUSED"))(L("SIC_OVER"))(L("SIC_RESET"))(
          N("VAC", 9, 2))(N("VACHRS", 8, 2))(N("SICK", 9, 2))(N("SICKHRS", 8, 2))
      // Self-service password: room for the keyed one-way form and its marker.
      (C("WEB_PASS", 64))
      // Year to date.
      (N("YTDGROSS", 12, 2))(N("YFWSAL", 12, 2))(N("YFICADUE", 12, 2))(N("YTDUSWH", 12, 2))(
          N("YTDFICA", 12, 2))(N("YTDMDCARE", 12, 2))(N("YTDEIC", 12, 2))(N("YTDSTWH", 12, 2))(Family{
          "YTDSTWH", 2, 5, YTD})(N("YTDSDI", 12, 2))(Family{"YTDSDIWH", 2, 5, YTD})(N("YTDSUIWH", 12, 2))(
          Family{"YTDSUIWH", 2, 5, YTD})(Family{"YTDLC", 1, 5, YTD, "WH"})(N("YTDTIPS", 12, 2))(
          N("YTDMEALS", 12, 2))(N("YTDOTHER", 12, 2))(N("YTD1099", 12, 2))(Family{"YTDDED", 1, 18, YTD});
  return {"_MAST",
          b.take(),
          {tag("Names", "UPPER(NAME)"),
           tag("active", "UPPER(NAME)", "PERIOD <> 'T' .AND. PERIOD <> 'I' .AND. !DELETED()"),
           tag("department", "STR(DEPT,4)+UPPER(NAME)", "PERIOD <> 'T' .AND. PERIOD <> 'I' .AND. !DELETED()"),
           tag("dept_maste", "STR(DEPT,4)+UPPER(NAME)", LIVE), tag("emp_no", "EMP_NO", LIVE),
           tag("emp_active", "EMP_NO", "!PERIOD $ 'TI' .AND. !DELETED()")},
          {tag("deskdept", "STR(DEPT,4)+EMP_NO")}};
}

// ---------------------------------------------------------------------------------
// Current payroll and pay history.

// The current payroll, field for field in this order; the opener creates it so and the
// export copies its structure into every .RDY file.
Layout text_fields() {
  LayoutBuilder b;
  b(C("NAME", 30))(C("EMP_NO", 4))(C("SSNO", 11))(C("DATE", 8))(C("PRD_END", 8))(N("DEPT", 4))(N("WCID", 4))(
      C("REGIONLEVY", 2))(C("PERIOD", 1))(N("HOURS", 8, 2))(N("PAYRATE", 9, 3))(N("REGPAY", 8, 2))(
      N("OTRATE", 10, 3))(N("HRSOT", 8, 2))(N("OTPAY", 8, 2))(N("DTRATE", 9, 3))(N("HRSDT", 8, 2))(
      N("DTPAY", 9, 2))(N("TIPS", 9, 2))(N("HOLRATE", 9, 2))(N("HOLHRS", 6, 2))(N("HOLPAY", 9, 2));
  for (int n = 3; n <= 8; ++n) {
    std::string k = std::to_string(n);
    b(FieldSpec{"RATE" + k, 'N', 9, 3})(FieldSpec{"UNITS" + k, 'N', 8, 2})(FieldSpec{"PAY" + k, 'N', 9, 2});
  }
  b(N("GROSS", 10, 2))(C("PAYTYPE", 1))(N("SALARY", 10, 2))(Family{"DED", 1, 18, N("", 9, 2)})(
      N("MEALS", 9, 2))(N("SICK", 9, 2))(N("SICKHRS", 6, 3))(N("SICKRATE", 9, 3))(N("VACHRS", 6, 2))(
      N("VACRATE", 9, 3))(N("VAC", 9, 2))(N("MANUALPAY", 10, 2))(N("UNITS_OTH", 8, 2))(N("RATE_OTH", 9, 3))(
      N("OTHER", 9, 2))(C("COMMENT", 10))(N("NONCASH", 9, 2))(C("MYFILTER", 1))(C("MYSERIAL", 23))(
      C("PRD_BGN", 8))
      // The manual-check amounts: widths are this installation's choice.
      (N("CASH_TIPS", 10, 2))(N("CHRG_TIPS", 10, 2))(N("FICA", 10, 2))(N("MDCARE", 10, 2))(
          N("NETPAY", 10, 2))(N("SDI", 10, 2))(N("ST_WH", 10, 2))(N("US_WH", 10, 2))(C("FORCHECK", 1));
  return b.take();
}

TableLayout text() {
  return {"_TEXT",
          text_fields(),
          {tag("filetext", "SSNO", LIVE), tag("deptemp", "STR(DEPT,4,0)+NAME", LIVE),
           tag("emp_no", "EMP_NO", LIVE), tag("names", "NAME", LIVE)},
          {}};
}

// The pay history: the fields the portal reads, in the widths of the current payroll
// where both tables have a field, and the processed tax and wage results.
TableLayout det() {
  LayoutBuilder b;
  b(C("NAME", 30))(C("EMP_NO", 4))(C("DATE", 8))(C("PRD_BGN", 8))(C("PRD_END", 8))(N("DEPT", 4))(
      N("WCID", 4))(N("WCRATE", 7, 4))(C("REGIONLEVY", 2))(C("SUISTATE", 2))(C("PERIOD", 1))(C("CHECK", 6))(
      C("SERIAL", 5))(C("ADJ_RECNO", 7))(N("HOURS", 8, 2))(N("PAYRATE", 9, 3))(N("REGPAY", 8, 2))(
      N("OTRATE", 10, 3))(N("HRSOT", 8, 2))(N("OTPAY", 8, 2))(N("DTRATE", 9, 3))(N("HRSDT", 8, 2))(
      N("DTPAY", 9, 2))(N("TIPS", 9, 2))(N("CASH_TIPS", 10, 2))(N("CHRG_TIPS", 10, 2))(N("TIPWAGES", 9, 2))(
      N("HOLRATE", 9, 2))(N("HOLHRS", 6, 2))(N("HOLPAY", 9, 2))(Family{"RATE", 3, 8, RATE3})(Family{
      "UNITS", 3, 8, HOURS})(Family{"PAY", 3, 8, N("", 9, 2)})(N("UNITS_OTH", 8, 2))(N("RATE_OTH", 9, 3))(
      N("OTHER", 9, 2))(N("MEALS", 9, 2))(N("NONCASH", 9, 2))(N("SICK", 9, 2))(N("SICKHRS", 6, 3))(
      N("SICKRATE", 9, 3))(N("TAXSICK", 9, 2))(N("TXSICKHRS", 6, 3))(N("TXSICKRATE", 9, 3))(N("VAC", 9, 2))(
      N("VACHRS", 6, 2))(N("VACRATE", 9, 3))(N("ACC_VACHRS", 8, 2))(N("ACC_SICHRS", 8, 2))(
      N("TEN_99", 10, 2))(N("GROSS", 10, 2))(N("SUI_GR", 10, 2))(N("MANUALPAY", 10, 2))(N("NETPAY", 10, 2))(
      N("DIRPAY", 10, 2))(C("COMMENT", 10))(Family{"DED", 1, 18, N("", 9, 2)})(Family{"DP", 1, 4, C("", 63)})
      // Taxes withheld and wages.
      (N("FWSAL", 10, 2))(N("US_WH", 10, 2))(N("EIC", 10, 2))(N("FICASAL", 10, 2))(N("FICA", 10, 2))(
          N("FICADUE", 10, 2))(N("MEDSAL", 10, 2))(N("MDCARE", 10, 2))(N("MDCAREXTRA", 10, 2))(
          N("ER_NOFICA", 10, 2))(N("FUTASAL", 10, 2))(N("STSAL", 10, 2))(Family{"STSAL", 2, 5, MONEY})(
          N("ST_WH", 10, 2))(Family{"ST_WH", 2, 5, MONEY})(N("SUISAL", 10, 2))(Family{"SUISAL", 2, 5, MONEY})(
          N("SUI_WH", 10, 2))(Family{"SUI_WH", 2, 5, MONEY})(N("SDISAL", 10, 2))(
          Family{"SDISAL", 2, 5, MONEY})(N("SDI", 10, 2))(Family{"SDI", 2, 5, MONEY})(N("ER_SDI", 10, 2))(
          N("NMISC", 10, 2))(N("LOC1SAL", 10, 2))(N("LOC2SAL", 10, 2))(Family{"LOC", 1, 5, MONEY, "_WH"})(
          Family{"LC", 1, 5, MONEY, "_COTAX"});
  return {
      "_DET",
      b.take(),
      {tag("dates", "DTOS(CTOD(DATE))+STR(DEPT,4)+UPPER(NAME)+STR(RECNO(),4)", LIVE),
       tag("dates2", "DTOS(CTOD(DATE))+UPPER(NAME)+STR(RECNO(),4)", LIVE),
       tag("dates3", "UPPER(NAME)+DTOS(CTOD(DATE))", LIVE),
       tag("serial1", "SERIAL+PADR(ALLTRIM(ADJ_RECNO),5)+CHECK+EMP_NO+DTOS(CTOD(DATE))", LIVE),
       tag("emp_no", "EMP_NO", LIVE), tag("names", "UPPER(NAME)", LIVE),
       tag("deptdate", "STR(DEPT,4)+DATE", LIVE), tag("wcid", "STR(WCID,4)+DTOS(CTOD(DATE))+EMP_NO", LIVE),
       tag("regionlevy", "EMP_NO+REGIONLEVY", LIVE),
       tag("dates9", "UPPER(name) + EMP_NO + DTOS(CTOD(DATE))", LIVE),
       tag("suistate", "EMP_NO+SUISTATE", LIVE), tag("EMP_NO_DAT", "EMP_NO+DTOS(CTOD(DATE))", LIVE),
       tag("SR_EMP_NO_", "EMP_NO+DTOS(CTOD(DATE))+SERIAL", LIVE)},
      {tag("deskcheck", "CHECK+EMP_NO")}};
}

// ---------------------------------------------------------------------------------
// Departments, payment items, payees, workers' compensation.

TableLayout dept() {
  LayoutBuilder b;
  b(N("DEPTID", 4))(C("DEPDESC", 30))(N("WCID", 4))(N("WCRATE", 7, 4))(C("WCDESC", 30));
  for (const char* acc : {"GROSS", "TIPS", "OTPAY", "DTPAY", "FICA", "MDCARE", "FUTASAL", "SUISAL", "SDISAL",
                          "BEFORE", "AFTER", "LC1_COTAX", "LC2_COTAX"})
    b(N(acc, 12, 2));
  return {"_DEPT", b.take(), {tag("deptname", "STR(DEPTID,4,0)", LIVE)}, {tag("deskdesc", "UPPER(DEPDESC)")}};
}

TableLayout tax() {
  LayoutBuilder b;
  b(C("TYPE", 4))(N("AMT", 11, 2))(N("IMP_AMT", 11, 2))(C("CKDATE", 8))(C("CKNO", 10))(C("DATEDUE", 8))(
      C("PAYEE", 30))(C("QTR", 1))(L("ADJUSTMNT"))(C("REGIONLEVY", 2));
  return {"_TAX",
          b.take(),
          {tag("taxfile", "DTOS(CTOD(CKDATE))+TYPE", LIVE),
           tag("regionlevy", "REGIONLEVY + DTOS(CTOD(ckdate))+TYPE", LIVE)},
          {tag("desktype", "TYPE+DTOS(CTOD(CKDATE))")}};
}

// Deduction payments. The key of the tag dates begins with the check-date text, on
// which the readers set their ranges; the employee number orders the items of a date.
TableLayout ded() {
  LayoutBuilder b;
  b(C("EMP_NO", 4))(C("TYPE", 4))(N("AMT", 10, 2))(C("CKDATE", 8))(C("CKNO", 10))(C("PAYEE", 30))(
      C("ADDR", 30))(C("CSZ", 30))(C("DATEDUE", 8));
  return {"_DED",
          b.take(),
          {tag("dates", "CKDATE+EMP_NO", LIVE), tag("cAmt", "AMT", LIVE), tag("emp_no", "EMP_NO", LIVE),
           tag("EMP_DATE", "EMP_NO+CKDATE", LIVE), tag("ckno", "CKNO", LIVE),
           tag("date_ckno", "CKDATE+PAYEE+ADDR+CSZ", LIVE), tag("empno_ckno", "EMP_NO + CKNO", LIVE)},
          {tag("desktype", "TYPE+EMP_NO")}};
}

TableLayout mded() {
  LayoutBuilder b;
  b(C("EMP_NO", 4))(C("NAME", 30))(N("PAYEENO", 4))(C("PAYEE", 30));
  return {
      "_MDED",
      b.take(),
      {tag("emp_no", "EMP_NO"), tag("name", "NAME+STR(PAYEENO,4)"), tag("combo", "EMP_NO+STR(PAYEENO,4)")},
      {tag("payee", "UPPER(PAYEE)")}};
}

TableLayout wcid() {
  LayoutBuilder b;
  b(N("WCID", 4))(C("WCDESC", 30))(N("WCRATE", 7, 4));
  return {"_WCID", b.take(), {tag("idcodes", "STR(WCID,4)", LIVE)}, {tag("deskdesc", "UPPER(WCDESC)")}};
}

TableLayout wcco() {
  LayoutBuilder b;
  b(C("WCCOID", 4))(C("POLICYNO", 20))(C("PAYTO", 30))(C("PAYADDR", 30))(C("PAYCITY", 20))(C("PAYSTATE", 2))(
      C("PAYZIP", 10))(N("WCMODRATE", 7, 2));
  return {"_WCCO", b.take(), {tag("ID", "WCCOID")}, {tag("policy", "POLICYNO")}};
}

TableLayout wcpd() {
  LayoutBuilder b;
  b(C("TYPE", 8))(N("AMT", 11, 2))(N("IMP_AMT", 11, 2))(C("CKDATE", 8))(C("CKNO", 10))(C("PAYEE", 30))(
      C("DATEDUE", 8));
  return {"_WCPD", b.take(), {tag("bydate", "DTOS(CTOD(CKDATE))+TYPE", LIVE)}, {tag("desktype", "TYPE")}};
}

TableLayout drft() {
  LayoutBuilder b;
  b(C("TYPE", 4))(N("AMT", 11, 2))(C("CKDATE", 8));
  return {"_DRFT", b.take(), {tag("draftfile", "DTOS(CTOD(CKDATE))+TYPE", LIVE)}, {tag("deskamt", "AMT")}};
}

// ---------------------------------------------------------------------------------
// Job cost.

TableLayout jobm() {
  LayoutBuilder b;
  b(N("JOBID", 4))(N("SUB", 2))(N("WCID", 4))(C("JOBDESC", 30))(N("YTDCOST", 12, 2));
  return {"_JOBM",
          b.take(),
          {tag("jobmfile", "STR(JOBID,4)+STR(SUB,2)+STR(WCID,4)")},
          {tag("deskdesc", "UPPER(JOBDESC)")}};
}

// Job-cost lines being prepared; the portal creates the table with exactly these.
TableLayout jtmp() {
  LayoutBuilder b;
  b(C("DATE", 8))(N("JOBID", 4))(N("SUB", 2))(N("DEPT", 4))(C("JOBDESC", 30))(C("EMP_NO", 4))(C("NAME", 30))(
      C("PAYDESCR", 10))(N("UNITS", 6, 2))(N("RATE", 9, 2))(N("GROSS", 10, 2))(N("OTPAY", 10, 2))(
      N("DTPAY", 10, 2))(N("TIPS", 10, 2))(N("TAXES", 9, 2))(N("WCAMT", 9, 2))(C("SERIAL", 5))(C("CHECK", 6))(
      N("WCID", 4))(C("WCDESC", 30))(N("WCRATE", 7, 4))(N("FRINGE", 10, 2))(C("GLNO", 10))(C("RATE_TYPE", 2))(
      C("PRD_END", 8))(C("PRD_BGN", 8));
  return {"_JTMP", b.take(), {}, {}};
}

TableLayout jobd() {
  LayoutBuilder b;
  b(C("DATE", 8))(N("JOBID", 4))(N("SUB", 2))(C("EMP_NO", 4))(C("NAME", 30))(N("DEPT", 4))(N("WCID", 4))(
      N("WCRATE", 7, 4))(N("UNITS", 8, 2))(N("GROSS", 10, 2))(N("OTPAY", 10, 2))(N("DTPAY", 10, 2))(
      N("TIPS", 10, 2));
  return {"_JOBD",
          b.take(),
          {tag("dates", "DTOS(CTOD(DATE))+STR(JOBID,4)+STR(SUB,2)"), tag("name", "UPPER(NAME)"),
           tag("emp_no", "EMP_NO"), tag("jobid", "STR(JOBID,4)+STR(SUB,2)+DTOS(CTOD(DATE))"),
           tag("wcid", "STR(WCID,4)+DATE+EMP_NO"), tag("namedate", "UPPER(NAME) + DTOS(CTOD(DATE))")},
          {tag("deskdept", "STR(DEPT,4)+EMP_NO")}};
}

// ---------------------------------------------------------------------------------
// Change log of employee records. Never rebuilt by the portal; its two tags are the
// desktop product's.

TableLayout chgs() {
  LayoutBuilder b;
  b(C("EMP_NO", 4))(C("NAME", 30))(N("DEPT", 4))(C("SSN", 11))(C("USRNAME", 15))(C("WAGO_WEB", 1))(D(
      "DATECHG"))(C("TIMECHG", 8))(C("OLDVALUE", 60))(C("NEWVALUE", 60))(C("DIFFER", 15))(C("DESCRIPT", 80));
  return {"_CHGS", b.take(), {}, {tag("emp_no", "EMP_NO+DTOS(DATECHG)"), tag("datechg", "DTOS(DATECHG)")}};
}

// Every layout's maker under the layout's name (a program usually needs a few of them).
struct Maker {
  const char* name;
  TableLayout (*make)();
};
constexpr Maker kMakers[] = {
    {"webusers", webusers}, {"weblog", weblog}, {"webloclg", webloclg}, {"webloc", webloc},
    {"PAYARCUS", payarcus}, {"PRTAX", prtax},   {"PRSTATES", prstates}, {"_CO", co},
    {"_STCO", stco},        {"_TEXT", text},    {"_MAST", mast},        {"_DET", det},
    {"_TAX", tax},          {"_DEPT", dept},    {"_DED", ded},          {"_JOBM", jobm},
    {"_JTMP", jtmp},        {"_JOBD", jobd},    {"_MDED", mded},        {"_WCID", wcid},
    {"_WCCO", wcco},        {"_WCPD", wcpd},    {"_DRFT", drft},        {"_CHGS", chgs}};
constexpr size_t kLayoutCount = sizeof kMakers / sizeof kMakers[0];

TableLayout made(const Maker& m) {
  TableLayout t = m.make();
  if (t.name != m.name)
    throw std::logic_error("table layout " + std::string(t.name) + " listed as " + m.name);
  return t;
}

std::vector<TableLayout> build_all() {
  std::vector<TableLayout> v;
  v.reserve(kLayoutCount);
  for (const Maker& m : kMakers) v.push_back(made(m));
  return v;
}

bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}

}  // namespace

const engine::FieldSpec* TableLayout::field(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (iequal(f.name, fieldName)) return &f;
  return nullptr;
}

const std::vector<TableLayout>& all_layouts() {
  static const std::vector<TableLayout> layouts = build_all();
  return layouts;
}

const TableLayout& layout_of(std::string_view name) {
  // Only the layout asked for is built.
  static std::unique_ptr<TableLayout> built[kLayoutCount];
  for (size_t i = 0; i < kLayoutCount; ++i) {
    if (!iequal(kMakers[i].name, name)) continue;
    if (!built[i]) built[i] = std::make_unique<TableLayout>(made(kMakers[i]));
    return *built[i];
  }
  throw std::out_of_range("no table layout named " + std::string(name));
}

std::string table_file_stem(std::string_view name, std::string_view companyCode) {
  if (!name.empty() && name.front() == '_') return std::string(companyCode) + std::string(name);
  return std::string(name);
}

const engine::Layout& report_work_layout() {
  static const engine::Layout fields = [] {
    Layout v;
    for (int n = 1; n <= 11; ++n) {
      std::string k = std::to_string(n);
      bool narrow = n == 5 || n == 7 || n >= 9;
      v.push_back({"C" + k, 'N', 3, 0});
      v.push_back({"CLINE" + k, 'C', narrow ? 10 : 30, 0});
      v.push_back({"CLINE" + k + "B", 'L', 1, 0});
    }
    return v;
  }();
  return fields;
}

}  // namespace common
