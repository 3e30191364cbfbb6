// A data folder of company ABC whose paychecks of 01/09/26 show every kind of pay stub,
// written as real tables with their CDX index files:
//
//   0101 SMITH, JOHN    a check, regular pay only; a later paycheck outside the year to date
//   0102 GARCIA, MARIA  two paychecks of the date: a check and a direct deposit with check
//                       number "0" and no third deposit
//   0103 LEE, KIM       a void check; year-to-date gross and federal wages differ (a memo
//                       and a pre-tax deduction); vacation and sick hours accrued by the hour
//   0104 O'BRIEN, PAT   a direct deposit with a check number and a third deposit; other pay,
//                       extra pay, non-cash pay, earned income credit, a second state
//   0105 NGUYEN, AN     a check of the date, after 0104 in every order
//   0106 DIAZ, ROSA     ten checks of the date (corrections written one after the other)
#pragma once

#include <string>
#include <vector>

#include "common/layouts.h"
#include "tests/statements/stub_fixture.h"
#include "tools/datatool/folder.h"
#include "tools/datatool/writer.h"

namespace statements::test {

struct FolderData {
  Fields company, program;
  std::vector<Fields> states, masters, history;
};

inline std::string deposit(const std::string& bank, const std::string& account, const std::string& amount) {
  return framework::padr(bank, 20) + " 121000358 " + framework::padr(account, 17) + " C 100 " +
         framework::padl(amount, 8);
}

inline FolderData stub_company() {
  StubFixture base;
  FolderData d;
  d.company = base.company;
  d.company["MULTISTAT"] = true;
  d.company["MSG1"] = "Thank you for your hard work.";
  d.company["DNAME1"] = "MEDICAL";
  d.company["DNAME2"] = "PARKING";
  d.company["TYPE2"] = "M";
  d.company["DPAY3"] = "BONUS";
  d.company["S_STAFFGAT"] = "SACTO";
  d.program = base.program;
  d.states = {{{"STATE", "NV"}}, {{"STATE", "AZ"}, {"LOC1ID", "PHX-0042"}}};

  auto master = [&](const char* no, const char* name, const char* ssn) {
    Fields m = base.employee;
    m["EMP_NO"] = no;
    m["NAME"] = name;
    m["SSN"] = ssn;
    return m;
  };
  auto check = [&](const char* no, const char* name, const char* date, const char* serial,
                   const char* number) {
    Fields c = base.paycheck;
    c["EMP_NO"] = no;
    c["NAME"] = name;
    c["DATE"] = date;
    c["SERIAL"] = serial;
    c["CHECK"] = number;
    return c;
  };

  // 0101: three checks up to the date, one after.
  d.masters.push_back(master("0101", "SMITH, JOHN", "123-45-6789"));
  d.history.push_back(check("0101", "SMITH, JOHN", "01/02/26", "00001", "1101"));
  d.history.push_back(check("0101", "SMITH, JOHN", "01/05/26", "00002", "1102"));
  d.history.push_back(check("0101", "SMITH, JOHN", "01/09/26", "00003", "1234"));
  d.history.push_back(check("0101", "SMITH, JOHN", "01/16/26", "00004", "1301"));

  // 0102: a check and a deposit on the same date.
  Fields m2 = master("0102", "GARCIA, MARIA", "987-65-4321");
  m2["YTDGROSS"] = D("1240");
  m2["YFWSAL"] = D("1240");
  d.masters.push_back(m2);
  d.history.push_back(check("0102", "GARCIA, MARIA", "01/02/26", "00005", "1103"));
  d.history.push_back(check("0102", "GARCIA, MARIA", "01/09/26", "00010", "1235"));
  Fields dep = check("0102", "GARCIA, MARIA", "01/09/26", "00011", "0");
  dep["HOURS"] = D("8");
  dep["REGPAY"] = D("124");
  dep["GROSS"] = D("124");
  dep["FWSAL"] = D("124");
  dep["NETPAY"] = D("0");
  dep["DIRPAY"] = D("100.37");
  dep["DP1"] = deposit("FIRST NATIONAL BANK", "0001027712345", "0.00");
  d.history.push_back(dep);

  // 0103: a void check, the two-line summary, accruals by the hour.
  Fields m3 = master("0103", "LEE, KIM", "555-12-3333");
  m3["YTDGROSS"] = D("1240");
  m3["YFWSAL"] = D("1200");
  m3["YTDDED2"] = D("20");
  m3["PRTVSSTUB"] = true;
  m3["PRT_VAC_T"] = "H";
  m3["PRT_SIC_T"] = "H";
  m3["VACPRIOR"] = D("16");
  m3["ACC_VACHRS"] = D("3.08");
  m3["SICKPRIOR"] = D("8");
  m3["ACC_SICHRS"] = D("1.5");
  d.masters.push_back(m3);
  Fields early3 = check("0103", "LEE, KIM", "01/02/26", "00006", "1104");
  early3["DED2"] = D("20");
  early3["FWSAL"] = D("600");
  d.history.push_back(early3);
  Fields void3 = check("0103", "LEE, KIM", "01/09/26", "00012", "1236");
  void3["NETPAY"] = D("0");
  void3["ACC_VACHRS"] = D("1.54");
  void3["ACC_SICHRS"] = D("0.75");
  d.history.push_back(void3);

  // 0104: a deposit with a check number and every other kind of pay.
  Fields m4 = master("0104", "O'BRIEN, PAT", "222-33-4444");
  m4["USADD"] = D("10");
  m4["STADD"] = D("5");
  d.masters.push_back(m4);
  Fields dep4 = check("0104", "O'BRIEN, PAT", "01/09/26", "00013", "1237");
  dep4["COMMENT"] = "REFERRAL";
  dep4["UNITS_OTH"] = D("1");
  dep4["RATE_OTH"] = D("50");
  dep4["OTHER"] = D("50");
  dep4["UNITS3"] = D("1");
  dep4["RATE3"] = D("100");
  dep4["PAY3"] = D("100");
  dep4["NONCASH"] = D("25");
  dep4["EIC"] = D("10.5");
  dep4["GROSS"] = D("795");
  dep4["FWSAL"] = D("795");
  dep4["ST_WH"] = D("20");
  dep4["ST_WH2"] = D("5");
  dep4["DED1"] = D("15");
  dep4["DIRPAY"] = D("400");
  dep4["NETPAY"] = D("150.61");
  dep4["DP1"] = deposit("FIRST NATIONAL BANK", "0001027798765", "400.00");
  dep4["DP3"] = deposit("CREDIT UNION", "55501234567890123", "0.00");
  d.history.push_back(dep4);

  d.masters.push_back(master("0105", "NGUYEN, AN", "777-88-9999"));
  d.history.push_back(check("0105", "NGUYEN, AN", "01/09/26", "00014", "1238"));

  d.masters.push_back(master("0106", "DIAZ, ROSA", "444-55-6666"));
  for (int i = 0; i < 10; ++i) {
    std::string serial = "0002" + std::to_string(i), number = "140" + std::to_string(i);
    d.history.push_back(check("0106", "DIAZ, ROSA", "01/09/26", serial.c_str(), number.c_str()));
  }
  return d;
}

// Writes the tables of `d` as company `code` into `folder`, with the portal's tags.
inline void write_stub_folder(const std::string& folder, const std::string& code, const FolderData& d) {
  datatool::FolderWriter w(folder, datatool::index_driver(), false);
  auto table = [&](const char* layout, const std::string& stem, const std::vector<Fields>& rows) {
    w.begin(common::layout_of(layout), stem);
    for (const Fields& f : rows) {
      datatool::Record r(common::layout_of(layout));
      for (const auto& [k, v] : f) r.set(k, v);
      w.add(r);
    }
    w.end();
  };
  table("PRTAX", "PRTAX", {d.program});
  table("_CO", code + "_CO", {d.company});
  table("_STCO", code + "_STCO", d.states);
  table("_MAST", code + "_MAST", d.masters);
  table("_DET", code + "_DET", d.history);
}

}  // namespace statements::test
