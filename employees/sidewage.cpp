#include "employees/sidewage.h"

#include <cctype>

#include "common/tables.h"
#include "employees/fieldrules.h"
#include "framework/escape.h"
#include "framework/text.h"

using framework::html_text;

namespace employees {

namespace {

std::string other_pay_fields(const TabView& v) {
  auto number = [&](const std::string& f) {
    return !v.master.eof() && v.master.has_field(f) ? v.master.get_number(f) : engine::Decimal();
  };
  std::string s =
      "<TABLE class=\"emp group\"><TR><TD class=\"head\">Pay item</TD><TD class=\"head\">Rate</TD>"
      "<TD class=\"head\">Fixed Hrs/Units</TD></TR>";
  auto line = [&](const std::string& label, const std::string& rate, const std::string& hours) {
    s += "<TR><TD class=\"lbl\">" + html_text(label) + "</TD><TD>" + html_text(rate) + "</TD><TD>" +
         html_text(hours) + "</TD></TR>";
  };
  line("Regular pay", number_text(number("PAYRATE"), 3), number_text(number("HOURS1"), 2));
  line("Overtime", number_text(number("OTRATE"), 3), number_text(number("HOURS2"), 2));
  for (int n = 3; n <= 8; ++n) {
    std::string k = std::to_string(n);
    std::string caption = common::field_text(v.company, "DPAY" + k);
    if (caption.empty()) caption = "Pay type " + k;
    line(caption, number_text(number("PAYRATE" + k), 3), number_text(number("HOURS" + k), 2));
  }
  line("Other pay", number_text(number("OTHRATE"), 3), number_text(number("HRS_OTH"), 2));
  for (const char* f : {"TIPS", "MEALS", "FRINGE"}) {
    std::string label = f;
    for (size_t i = 1; i < label.size(); ++i)
      label[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(label[i])));
    line(label, number_text(number(f), 2), "");
  }
  s +=
      "</TABLE>\r\n<P class=\"note\">These standing pay items are kept by the bureau's payroll program; ask the "
      "bureau to change them.</P>\r\n";
  return s;
}

}  // namespace

TabProgram sidewage_program() {
  TabProgram t;
  t.tab = Tab::OtherPay;
  t.name = "sidewage";
  t.title = "Wagora Web - Other Pay";
  t.form = "sidewage";
  t.help_page = "sidewage.htm";
  t.title_picture = "OtherPayLabel.jpg";
  t.title_alt = "Other pay";
  t.fields = other_pay_fields;
  return t;
}

int sidewage_main(int argc, char** argv) { return tab_main(argc, argv, sidewage_program()); }

}  // namespace employees
