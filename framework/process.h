// The process-wide names of a page program.
//
// A page program serves one request and ends, so the request's names live for the whole
// process. They are gathered in one Process object, spelled as every program and the
// libraries know them:
//
//   VARARRAY, AFIELDARRAY, NHOUT   the request and its page (request.h, output.h)
//   YUSERAGENT                     browser family; " " until the request is read
//   NETDIR, WYEAR                  data folder of the request and the payroll year
//   LREGISTER, CUSERID, CADDENDUM  registered ("1") or demo ("0"), company code, code + "_"
//   XUNAME, XUPASS                 the signed-in web user and the proof of the sign-in
//
// P() is the current process. A program's main wrapper (and each test that wants a clean
// slate) makes its own Process and installs it with a ProcessScope; without one, P() is a
// per-thread default. Libraries above the framework keep their own names in a part of the
// process: P().part<common::Names>() gives the one instance of that type, made on first
// use, without the framework knowing the type.
//
// Core logic takes its inputs as arguments; only the upper-case routines read P().
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "framework/output.h"
#include "framework/request.h"
#include "framework/settings.h"

namespace framework {

class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  VarArray VARARRAY;
  FieldList AFIELDARRAY;
  OutputPage NHOUT;
  std::string YUSERAGENT = " ";

  std::string NETDIR;
  std::string WYEAR;
  std::string LREGISTER;
  std::string CUSERID;
  std::string CADDENDUM;
  std::string XUNAME;
  std::string XUPASS;

  // The installation's settings, read on first use (settings.h says from where).
  const Settings& settings();
  void use_settings(Settings settings) { settings_ = std::move(settings); }

  // The one T of this process, default-constructed on first use.
  template <class T>
  T& part() {
    auto it = parts_.find(std::type_index(typeid(T)));
    if (it == parts_.end()) it = parts_.emplace(std::type_index(typeid(T)), std::make_shared<T>()).first;
    return *static_cast<T*>(it->second.get());
  }

 private:
  std::optional<Settings> settings_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> parts_;
};

// The current process.
Process& P();

// Makes `process` the current one for its lifetime (on this thread); scopes nest.
class ProcessScope {
 public:
  explicit ProcessScope(Process& process);
  ~ProcessScope();
  ProcessScope(const ProcessScope&) = delete;
  ProcessScope& operator=(const ProcessScope&) = delete;

 private:
  Process* previous_;
};

}  // namespace framework
